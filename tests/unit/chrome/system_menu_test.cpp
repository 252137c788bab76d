// The window menu on a headless desktop: which items each window state
// offers, how keys and the pointer choose them, what a dismissal leaves
// behind, what the menu looks like, and that the rest of the program keeps
// running while it is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "headless_session.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/desktop_colors.h"
#include "chrome_probe.h"
#include "platform/chrome/system_menu.h"
#include "platform/api/window_api.h"
#include "platform/core/window_class.h"
#include "platform/core/window_geometry.h"
#include "platform/api/window_styles.h"

using namespace testing_support;
using platform::BackendEvent;
using platform::Bitmap;
using platform::PointerButton;

namespace {

constexpr const char* kOwnerClass = "SystemMenuTestOwner";
constexpr POINT kCaptionPoint{100, 12};  // on the owner's title, window coordinates
constexpr POINT kClientPoint{100, 80};   // in the owner's client area

// What the owner's procedure saw.
struct OwnerLog {
    struct Command {
        UINT code = 0;
        bool menuStillOpen = false;  // a menu window existed when it arrived
        bool sentFromMenu = false;   // it arrived inside the call that ran the menu
    };
    std::vector<Command> commands;
    int clientPresses = 0;
    int ticksWhileMenuOpen = 0;
    int menuCallDepth = 0;
};

OwnerLog* g_log = nullptr;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr) {
        switch (message) {
        case WM_SYSCOMMAND: {
            const UINT code = static_cast<UINT>(wParam & 0xFFF0);
            if (code == SC_KEYMENU || code == SC_MOUSEMENU) {
                ++g_log->menuCallDepth;
                const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
                --g_log->menuCallDepth;
                return result;
            }
            g_log->commands.push_back(
                {code, seams::WindowsOfClass(platform::kSystemMenuClass) != 0, g_log->menuCallDepth > 0});
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            ++g_log->clientPresses;
            break;
        case WM_TIMER:
            if (seams::OpenSystemMenu() != nullptr)
                ++g_log->ticksWhileMenuOpen;
            break;
        default:
            break;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The menu as a probe saw it while it was open.
struct MenuSnapshot {
    HWND window = nullptr;
    HWND owner = nullptr;
    LONG_PTR style = 0;
    RECT rect{};     // screen coordinates
    Bitmap screen;   // what the display shows of it
    std::map<UINT, RECT> items;
    UINT selection = 0;
    int menuWindows = 0;  // windows of the menu class on the desktop
};

// One headless desktop with a captioned owner window at (100, 100), 200 x 120,
// and a script of input for it.
class MenuRun {
public:
    explicit MenuRun(DWORD style = WS_OVERLAPPEDWINDOW, int show = SW_SHOWNORMAL, POINT origin = {100, 100})
    {
        g_log = &log;
        WNDCLASSA wc;
        wc.lpfnWndProc = &OwnerProc;
        wc.lpszClassName = kOwnerClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassA(&wc);  // 0 once an earlier test registered it
        owner = CreateWindowExA(0, kOwnerClass, "Owner", style, origin.x, origin.y, 200, 120, nullptr, nullptr,
                                nullptr, nullptr);
        ShowWindow(owner, show);
    }
    ~MenuRun() { g_log = nullptr; }
    MenuRun(const MenuRun&) = delete;
    MenuRun& operator=(const MenuRun&) = delete;

    platform::HeadlessBackend& backend() { return session.backend(); }
    platform::SurfaceId SurfaceOf(HWND window) { return session.desktop().find(window)->surface(); }

    // Alt+Space, as the user opens the menu from the keyboard.
    void OpenFromKeyboard(Instant when = ms(0)) { backend().key(when, kMainSurface, VK_SPACE, platform::kAlt); }
    // A right click on the caption, which opens it at the pointer.
    void OpenByRightClick(Instant when = ms(0))
    {
        backend().click(when, kMainSurface, kCaptionPoint, PointerButton::Right);
    }
    void Key(Instant when, UINT virtualKey) { backend().key(when, kMainSurface, virtualKey); }

    void At(Instant when, std::function<void()> action) { backend().at(when, std::move(action)); }
    void QuitAt(Instant when, int code = 0)
    {
        At(when, [code] { PostQuitMessage(code); });
    }

    // A click on the item of the open menu that posts `command`.
    void ClickItem(Instant when, UINT command, PointerButton button = PointerButton::Left)
    {
        At(when, [this, when, command, button] {
            HWND menu = seams::OpenSystemMenu();
            if (menu == nullptr) {
                ADD_FAILURE() << "no menu is open to click";
                return;
            }
            backend().click(when, SurfaceOf(menu), Center(seams::SystemMenuItemRect(command)), button);
        });
    }
    // The pointer moves over the item that posts `command`.
    void PointAtItem(Instant when, UINT command)
    {
        At(when, [this, when, command] {
            HWND menu = seams::OpenSystemMenu();
            if (menu == nullptr) {
                ADD_FAILURE() << "no menu is open to point at";
                return;
            }
            backend().post(when, BackendEvent::pointerMoved(SurfaceOf(menu),
                                                            Center(seams::SystemMenuItemRect(command)), POINT{}));
        });
    }

    MenuSnapshot Snapshot()
    {
        MenuSnapshot s;
        s.window = seams::OpenSystemMenu();
        s.menuWindows = static_cast<int>(seams::WindowsOfClass(platform::kSystemMenuClass));
        if (s.window == nullptr)
            return s;
        s.owner = session.desktop().find(s.window)->owner();
        s.style = GetWindowLongPtrA(s.window, GWL_STYLE);
        GetWindowRect(s.window, &s.rect);
        s.screen = backend().surface(SurfaceOf(s.window))->screen;
        for (UINT command : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
            s.items[command] = seams::SystemMenuItemRect(command);
        s.selection = seams::SystemMenuSelection();
        return s;
    }
    void SnapshotAt(Instant when, MenuSnapshot& into)
    {
        At(when, [this, &into] { into = Snapshot(); });
    }

    // The program's message loop, until WM_QUIT; returns its exit code.
    int Run()
    {
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageA(&msg);
        }
        return static_cast<int>(msg.wParam);
    }

    std::vector<UINT> Commands() const
    {
        std::vector<UINT> codes;
        for (const OwnerLog::Command& c : log.commands)
            codes.push_back(c.code);
        return codes;
    }

    // Every command arrived posted, after the menu window was gone.
    void ExpectCommandsPostedAfterTheMenu() const
    {
        for (const OwnerLog::Command& c : log.commands) {
            EXPECT_FALSE(c.menuStillOpen) << "command " << std::hex << c.code;
            EXPECT_FALSE(c.sentFromMenu) << "command " << std::hex << c.code;
        }
    }

    HeadlessSession session;
    OwnerLog log;
    HWND owner = nullptr;
};

const char* CommandName(UINT command)
{
    switch (command) {
    case SC_RESTORE:
        return "Restore";
    case SC_MOVE:
        return "Move";
    case SC_SIZE:
        return "Size";
    case SC_MINIMIZE:
        return "Minimize";
    case SC_MAXIMIZE:
        return "Maximize";
    case SC_CLOSE:
        return "Close";
    default:
        return "none";
    }
}

// ---------------------------------------------------------------------------
// Which items each window state offers, chosen every way the user can.

struct MenuEntry {
    UINT command;
    UINT mnemonic;  // the virtual key of its underlined letter
};

constexpr MenuEntry kEntries[] = {
    {SC_RESTORE, 'R'}, {SC_MOVE, 'M'}, {SC_SIZE, 'S'}, {SC_MINIMIZE, 'N'}, {SC_MAXIMIZE, 'X'}, {SC_CLOSE, 'C'},
};

struct WindowStateCase {
    const char* name;
    DWORD style;
    int show;
    std::vector<UINT> enabled;
};

const WindowStateCase kWindowStates[] = {
    {"Normal", WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}},
    {"Maximized", WS_OVERLAPPEDWINDOW, SW_SHOWMAXIMIZED, {SC_RESTORE, SC_MINIMIZE, SC_CLOSE}},
    {"Minimized", WS_OVERLAPPEDWINDOW, SW_SHOWMINIMIZED, {SC_RESTORE, SC_MAXIMIZE, SC_CLOSE}},
    {"FixedFrame", WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME, SW_SHOWNORMAL,
     {SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}},
    {"NoCaptionBoxes", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, SW_SHOWNORMAL, {SC_MOVE, SC_SIZE, SC_CLOSE}},
};

enum class Way { LeftClick, RightClick, Mnemonic };

void PrintTo(const WindowStateCase& c, std::ostream* os) { *os << c.name; }

class SystemMenuItems : public ::testing::TestWithParam<WindowStateCase> {};

TEST_P(SystemMenuItems, OnlyTheEnabledItemsCanBeChosen)
{
    const WindowStateCase& c = GetParam();
    for (const MenuEntry& entry : kEntries) {
        const bool enabled = std::find(c.enabled.begin(), c.enabled.end(), entry.command) != c.enabled.end();
        for (Way way : {Way::LeftClick, Way::RightClick, Way::Mnemonic}) {
            SCOPED_TRACE(std::string(CommandName(entry.command)) + (way == Way::Mnemonic ? " by its letter"
                                                                    : way == Way::LeftClick ? " by a left click"
                                                                                            : " by a right click"));
            MenuRun run(c.style, c.show);
            run.OpenFromKeyboard();
            if (way == Way::Mnemonic)
                run.Key(ms(10), entry.mnemonic);
            else
                run.ClickItem(ms(10), entry.command,
                              way == Way::LeftClick ? PointerButton::Left : PointerButton::Right);
            MenuSnapshot after;
            run.SnapshotAt(ms(20), after);
            run.QuitAt(ms(30));
            run.Run();

            EXPECT_EQ(run.Commands(), enabled ? std::vector<UINT>{entry.command} : std::vector<UINT>{});
            run.ExpectCommandsPostedAfterTheMenu();
            // A greyed item does nothing at all: the menu stays open.
            EXPECT_EQ(after.window != nullptr, !enabled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SystemMenu, SystemMenuItems, ::testing::ValuesIn(kWindowStates),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The keyboard: the selection moves among enabled items and wraps.

struct KeyCase {
    const char* name;
    int show;
    std::vector<UINT> keys;
    UINT expected;
};

const KeyCase kKeyCases[] = {
    {"EnterTakesTheFirstEnabledItem", SW_SHOWNORMAL, {VK_RETURN}, SC_MOVE},
    {"DownTakesTheNextItem", SW_SHOWNORMAL, {VK_DOWN, VK_RETURN}, SC_SIZE},
    {"UpWrapsToTheBottomPastAGreyedItem", SW_SHOWNORMAL, {VK_UP, VK_RETURN}, SC_CLOSE},
    {"DownWrapsToTheTopPastAGreyedItem",
     SW_SHOWNORMAL,
     {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
     SC_MOVE},
    {"DownAndUpCancelOut", SW_SHOWNORMAL, {VK_DOWN, VK_DOWN, VK_UP, VK_RETURN}, SC_SIZE},
    {"MaximizedStartsOnRestore", SW_SHOWMAXIMIZED, {VK_RETURN}, SC_RESTORE},
    {"DownSkipsGreyedItems", SW_SHOWMAXIMIZED, {VK_DOWN, VK_RETURN}, SC_MINIMIZE},
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SystemMenuKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SystemMenuKeys, ChooseTheSelectedItem)
{
    const KeyCase& c = GetParam();
    MenuRun run(WS_OVERLAPPEDWINDOW, c.show);
    run.OpenFromKeyboard();
    Instant t = ms(10);
    for (UINT key : c.keys) {
        run.Key(t, key);
        t += ms(10);
    }
    run.QuitAt(t + ms(10));
    run.Run();
    EXPECT_EQ(run.Commands(), std::vector<UINT>{c.expected});
    run.ExpectCommandsPostedAfterTheMenu();
}

INSTANTIATE_TEST_SUITE_P(SystemMenu, SystemMenuKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemMenuKeyboard, OpenedByTheMouseNothingIsSelectedUntilAnArrowKey)
{
    MenuRun run;
    run.OpenByRightClick();
    MenuSnapshot opened;
    run.SnapshotAt(ms(10), opened);
    run.Key(ms(20), VK_RETURN);  // nothing to choose
    MenuSnapshot afterEnter;
    run.SnapshotAt(ms(30), afterEnter);
    run.Key(ms(40), VK_DOWN);
    run.Key(ms(50), VK_RETURN);
    run.QuitAt(ms(60));
    run.Run();

    ASSERT_NE(opened.window, nullptr);
    EXPECT_EQ(opened.selection, 0u);
    // It opened at the pointer.
    EXPECT_EQ(opened.rect.left, 100 + kCaptionPoint.x);
    EXPECT_EQ(opened.rect.top, 100 + kCaptionPoint.y);
    EXPECT_NE(afterEnter.window, nullptr);
    EXPECT_EQ(run.Commands(), std::vector<UINT>{SC_MOVE});
    run.ExpectCommandsPostedAfterTheMenu();
}

// ---------------------------------------------------------------------------
// The pointer.

TEST(SystemMenuPointer, MovingOverItemsHighlightsEnabledOnes)
{
    MenuRun run;  // normal: Restore is greyed
    run.OpenByRightClick();
    MenuSnapshot overSize, overRestore, overCloseThenOutside;
    run.PointAtItem(ms(10), SC_SIZE);
    run.SnapshotAt(ms(15), overSize);
    run.PointAtItem(ms(20), SC_RESTORE);
    run.SnapshotAt(ms(25), overRestore);
    run.PointAtItem(ms(30), SC_CLOSE);
    run.At(ms(40), [&run] {
        // Off the menu, over its window's client area.
        run.backend().post(ms(40), BackendEvent::pointerMoved(kMainSurface, kClientPoint, POINT{}));
    });
    run.SnapshotAt(ms(45), overCloseThenOutside);
    run.Key(ms(50), VK_ESCAPE);
    run.QuitAt(ms(60));
    run.Run();

    EXPECT_EQ(overSize.selection, SC_SIZE);
    EXPECT_EQ(overRestore.selection, 0u);
    EXPECT_EQ(overCloseThenOutside.selection, 0u);
    EXPECT_TRUE(run.Commands().empty());
}

TEST(SystemMenuPointer, AClickOnTheIconOpensTheMenuAndItsReleaseLeavesItOpen)
{
    MenuRun run;
    POINT icon{};
    RECT window{}, caption{};
    run.At(ms(0), [&] {
        const platform::Window* w = run.session.desktop().find(run.owner);
        window = w->rect();
        caption = (w)->layout().caption;
        icon = Center((w)->layout().sysMenu);
        run.backend().click(ms(0), kMainSurface, icon);
    });
    MenuSnapshot opened;
    run.SnapshotAt(ms(10), opened);
    run.ClickItem(ms(20), SC_CLOSE);
    run.QuitAt(ms(30));
    run.Run();

    ASSERT_NE(opened.window, nullptr);
    // It opens under the icon, at the caption's left end.
    EXPECT_EQ(opened.rect.left, window.left + caption.left);
    EXPECT_EQ(opened.rect.top, window.top + caption.bottom);
    EXPECT_EQ(run.Commands(), std::vector<UINT>{SC_CLOSE});
    run.ExpectCommandsPostedAfterTheMenu();
    EXPECT_FALSE(IsWindow(run.owner));  // the default procedure closed it
}

TEST(SystemMenuPointer, ADoubleClickOnTheIconClosesTheWindow)
{
    // The first press opens the menu; the second one arrives while it is open.
    MenuRun run;
    run.At(ms(0), [&run] {
        const POINT icon = Center(run.session.desktop().find(run.owner)->layout().sysMenu);
        run.backend().click(ms(0), kMainSurface, icon);
        run.backend().click(ms(150), kMainSurface, icon);
    });
    MenuSnapshot opened;
    run.SnapshotAt(ms(100), opened);
    run.QuitAt(ms(200));
    run.Run();

    EXPECT_NE(opened.window, nullptr);
    EXPECT_EQ(run.Commands(), std::vector<UINT>{SC_CLOSE});
    run.ExpectCommandsPostedAfterTheMenu();
    EXPECT_FALSE(IsWindow(run.owner));
}

TEST(SystemMenuPointer, TheReleaseOfTheOpeningPressChoosesNothingEvenOverAnItem)
{
    // Near the screen's bottom-right corner the menu is pushed back on screen,
    // under the pointer that opened it: the release lands on an item.
    MenuRun run(WS_OVERLAPPEDWINDOW, SW_SHOWNORMAL, POINT{880, 690});
    POINT iconOnScreen{};
    run.At(ms(0), [&run, &iconOnScreen] {
        const POINT icon = Center(run.session.desktop().find(run.owner)->layout().sysMenu);
        iconOnScreen = POINT{880 + icon.x, 690 + icon.y};
        run.backend().click(ms(0), kMainSurface, icon);
    });
    MenuSnapshot opened;
    run.SnapshotAt(ms(10), opened);
    run.QuitAt(ms(20));
    run.Run();

    ASSERT_NE(opened.window, nullptr);
    const POINT underPointer{iconOnScreen.x - opened.rect.left, iconOnScreen.y - opened.rect.top};
    bool onAnItem = false;
    for (const auto& [command, rect] : opened.items)
        onAnItem = onAnItem || platform::Contains(rect, underPointer);
    ASSERT_TRUE(onAnItem) << "the layout changed: the test no longer puts the release on an item";
    EXPECT_TRUE(run.Commands().empty());
}

TEST(SystemMenuPointer, PressOnTheIconDragOntoAnItemAndReleaseChoosesIt)
{
    MenuRun run;
    auto pointerEvent = [](BackendEvent::Type type, POINT at) {
        return BackendEvent::pointer(type, kMainSurface, at, POINT{}, PointerButton::Left);
    };
    run.At(ms(0), [&run, pointerEvent] {
        const POINT icon = Center(run.session.desktop().find(run.owner)->layout().sysMenu);
        run.backend().post(ms(0), pointerEvent(BackendEvent::Type::PointerMoved, icon));
        run.backend().post(ms(0), pointerEvent(BackendEvent::Type::ButtonPressed, icon));
    });
    // The press keeps the pointer: moves and the release still come for the
    // window under the menu, at the screen position of the Minimize item.
    run.At(ms(10), [&run, pointerEvent] {
        RECT menu{};
        GetWindowRect(seams::OpenSystemMenu(), &menu);
        const POINT item = Center(seams::SystemMenuItemRect(SC_MINIMIZE));
        const POINT at{menu.left + item.x - 100, menu.top + item.y - 100};
        run.backend().post(ms(10), pointerEvent(BackendEvent::Type::PointerMoved, at));
        run.backend().post(ms(10), pointerEvent(BackendEvent::Type::ButtonReleased, at));
    });
    run.QuitAt(ms(20));
    run.Run();

    EXPECT_EQ(run.Commands(), std::vector<UINT>{SC_MINIMIZE});
    run.ExpectCommandsPostedAfterTheMenu();
    EXPECT_TRUE(IsIconic(run.owner));
}

// ---------------------------------------------------------------------------
// Dismissing: nothing is posted and the press that dismissed goes nowhere.

struct DismissCase {
    const char* name;
    std::function<void(MenuRun&, Instant)> dismiss;
    bool ownerStaysActive;
};

const DismissCase kDismissCases[] = {
    {"Escape", [](MenuRun& run, Instant t) { run.Key(t, VK_ESCAPE); }, true},
    {"Alt", [](MenuRun& run, Instant t) { run.Key(t, VK_MENU); }, true},
    {"ClickOnTheClientArea", [](MenuRun& run, Instant t) { run.backend().click(t, kMainSurface, kClientPoint); },
     true},
    {"RightClickOnTheClientArea",
     [](MenuRun& run, Instant t) { run.backend().click(t, kMainSurface, kClientPoint, PointerButton::Right); },
     true},
    // Were this press let through, the default procedure would start a move.
    {"PressOnTheCaption", [](MenuRun& run, Instant t) { run.backend().click(t, kMainSurface, kCaptionPoint); },
     true},
    {"AnotherWindowActivated",
     [](MenuRun& run, Instant t) {
         run.At(t, [] {
             HWND other = CreateWindowExA(0, kOwnerClass, "Other", WS_OVERLAPPEDWINDOW, 400, 100, 200, 120, nullptr,
                                          nullptr, nullptr, nullptr);
             ShowWindow(other, SW_SHOWNORMAL);
         });
     },
     false},
    {"TheDisplayTakesTheFocusAway",
     [](MenuRun& run, Instant t) {
         run.At(t, [&run, t] {
             run.backend().post(t, BackendEvent::focusChanged(run.SurfaceOf(seams::OpenSystemMenu()), false));
         });
     },
     false},
};

void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }

class SystemMenuDismiss : public ::testing::TestWithParam<DismissCase> {};

TEST_P(SystemMenuDismiss, PostsNothing)
{
    MenuRun run;
    run.OpenFromKeyboard();
    MenuSnapshot before, after;
    run.SnapshotAt(ms(5), before);
    GetParam().dismiss(run, ms(10));
    run.SnapshotAt(ms(20), after);
    run.QuitAt(ms(30));
    run.Run();

    ASSERT_NE(before.window, nullptr);
    EXPECT_EQ(after.window, nullptr);
    EXPECT_EQ(after.menuWindows, 0);
    EXPECT_TRUE(run.Commands().empty());
    EXPECT_EQ(run.log.clientPresses, 0);
    ASSERT_TRUE(IsWindow(run.owner));
    EXPECT_EQ(GetActiveWindow() == run.owner, GetParam().ownerStaysActive);
    // The caption shows whether the window is active.
    EXPECT_EQ(run.session.desktop().find(run.owner)->captionActive(), GetParam().ownerStaysActive);
}

INSTANTIATE_TEST_SUITE_P(SystemMenu, SystemMenuDismiss, ::testing::ValuesIn(kDismissCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The menu window itself.

struct PlacementCase {
    const char* name;
    POINT anchor;
};

const PlacementCase kPlacements[] = {
    {"AtTheAnchor", {300, 200}},
    {"PushedBackFromTheBottomRight", {1020, 760}},
    {"PushedBackFromTheTopLeft", {-50, -40}},
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class SystemMenuWindow : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SystemMenuWindow, IsAnOwnedPopupOnScreen)
{
    const POINT anchor = GetParam().anchor;
    MenuRun run;
    PostMessageA(run.owner, WM_SYSCOMMAND, SC_KEYMENU, MAKELPARAM(anchor.x, anchor.y));
    MenuSnapshot open;
    bool ownerCaptionActive = false;
    run.SnapshotAt(ms(10), open);
    run.At(ms(10), [&] { ownerCaptionActive = run.session.desktop().find(run.owner)->captionActive(); });
    run.Key(ms(20), VK_ESCAPE);
    run.QuitAt(ms(30));
    run.Run();

    ASSERT_NE(open.window, nullptr);
    EXPECT_EQ(open.owner, run.owner);
    EXPECT_NE(open.style & WS_POPUP, 0);
    EXPECT_EQ(open.style & WS_CAPTION, 0);
    const RECT screen = run.backend().screenRect();
    EXPECT_EQ(platform::Intersect(open.rect, screen), open.rect) << "the menu must lie on the screen";
    if (platform::Contains(screen, anchor) && anchor.x + platform::Width(open.rect) <= screen.right &&
        anchor.y + platform::Height(open.rect) <= screen.bottom) {
        EXPECT_EQ(open.rect.left, anchor.x);
        EXPECT_EQ(open.rect.top, anchor.y);
    } else {
        // Pushed back just far enough.
        EXPECT_TRUE(open.rect.left == screen.left || open.rect.right == screen.right);
        EXPECT_TRUE(open.rect.top == screen.top || open.rect.bottom == screen.bottom);
    }
    // The user still sees the window as the active one while its menu is up.
    EXPECT_TRUE(ownerCaptionActive);
}

INSTANTIATE_TEST_SUITE_P(SystemMenu, SystemMenuWindow, ::testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pixels.

int CountIn(const Bitmap& b, const RECT& r, int colorIndex)
{
    const platform::Pixel p = platform::SysPixel(colorIndex);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += b.pixelOr(x, y, ~p) == p ? 1 : 0;
    return n;
}

bool ShowsHighlightBar(const Bitmap& b, const RECT& r)
{
    return CountIn(b, r, COLOR_HIGHLIGHT) > platform::Width(r) * platform::Height(r) / 2 &&
           CountIn(b, r, COLOR_HIGHLIGHTTEXT) > 0 && CountIn(b, r, COLOR_MENUTEXT) == 0;
}

bool ShowsPlainItem(const Bitmap& b, const RECT& r)
{
    return CountIn(b, r, COLOR_HIGHLIGHT) == 0 && CountIn(b, r, COLOR_MENUTEXT) > 0;
}

TEST(SystemMenuPixels, TheSelectedItemShowsTheHighlightBar)
{
    MenuRun run;
    MenuSnapshot opened, afterDown, pointed;
    run.OpenFromKeyboard();
    run.SnapshotAt(ms(10), opened);
    run.Key(ms(20), VK_DOWN);
    run.SnapshotAt(ms(30), afterDown);
    run.PointAtItem(ms(40), SC_CLOSE);
    run.SnapshotAt(ms(50), pointed);
    run.Key(ms(60), VK_ESCAPE);
    run.QuitAt(ms(70));
    run.Run();

    ASSERT_NE(opened.window, nullptr);
    EXPECT_TRUE(ShowsHighlightBar(opened.screen, opened.items[SC_MOVE]));
    EXPECT_TRUE(ShowsPlainItem(opened.screen, opened.items[SC_SIZE]));
    EXPECT_TRUE(ShowsHighlightBar(afterDown.screen, afterDown.items[SC_SIZE]));
    EXPECT_TRUE(ShowsPlainItem(afterDown.screen, afterDown.items[SC_MOVE]));
    EXPECT_TRUE(ShowsHighlightBar(pointed.screen, pointed.items[SC_CLOSE]));
    EXPECT_TRUE(ShowsPlainItem(pointed.screen, pointed.items[SC_SIZE]));
}

TEST(SystemMenuPixels, GreyedItemsAreEmbossedAndTheMenuHasARaisedBorder)
{
    MenuRun run;  // normal: Restore is greyed
    MenuSnapshot open;
    run.OpenByRightClick();
    run.SnapshotAt(ms(10), open);
    run.QuitAt(ms(20));
    run.Run();

    ASSERT_NE(open.window, nullptr);
    const Bitmap& b = open.screen;
    const RECT restore = open.items[SC_RESTORE];
    EXPECT_EQ(CountIn(b, restore, COLOR_MENUTEXT), 0);
    EXPECT_GT(CountIn(b, restore, COLOR_GRAYTEXT), 0);
    // Each highlight pixel is the 1 px down-right copy of a grey one.
    int highlights = 0;
    for (int y = restore.top; y < restore.bottom; ++y) {
        for (int x = restore.left; x < restore.right; ++x) {
            if (b.at(x, y) != platform::SysPixel(COLOR_BTNHIGHLIGHT))
                continue;
            ++highlights;
            EXPECT_EQ(b.at(x - 1, y - 1), platform::SysPixel(COLOR_GRAYTEXT)) << x << "," << y;
        }
    }
    EXPECT_GT(highlights, 0);
    for (UINT enabled : {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
        SCOPED_TRACE(CommandName(enabled));
        EXPECT_TRUE(ShowsPlainItem(b, open.items[enabled]));
        EXPECT_EQ(CountIn(b, open.items[enabled], COLOR_GRAYTEXT), 0);
    }

    // Raised: light above and left, dark below and right, two rings deep.
    const int w = b.width();
    const int h = b.height();
    EXPECT_EQ(b.at(w / 2, 0), platform::SysPixel(COLOR_3DLIGHT));
    EXPECT_EQ(b.at(0, h / 2), platform::SysPixel(COLOR_3DLIGHT));
    EXPECT_EQ(b.at(w / 2, h - 1), platform::SysPixel(COLOR_3DDKSHADOW));
    EXPECT_EQ(b.at(w - 1, h / 2), platform::SysPixel(COLOR_3DDKSHADOW));
    EXPECT_EQ(b.at(w / 2, 1), platform::SysPixel(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(b.at(w / 2, h - 2), platform::SysPixel(COLOR_BTNSHADOW));
}

// The menu's labels have no descenders, so the lowest inked row of an item
// holds its underline and nothing else.
struct UnderlineCase {
    UINT command;
    bool firstLetter;  // the mnemonic is the label's first letter
};

TEST(SystemMenuPixels, TheMnemonicIsUnderlinedAndTheShortcutRightAligned)
{
    MenuRun run;
    MenuSnapshot open;
    run.OpenByRightClick();
    run.SnapshotAt(ms(10), open);
    run.QuitAt(ms(20));
    run.Run();
    ASSERT_NE(open.window, nullptr);
    const Bitmap& b = open.screen;
    const platform::Pixel ink = platform::SysPixel(COLOR_MENUTEXT);

    const UnderlineCase cases[] = {
        {SC_MOVE, true}, {SC_SIZE, true}, {SC_MINIMIZE, false}, {SC_MAXIMIZE, false}, {SC_CLOSE, true},
    };
    std::map<UINT, int> rightmostInk;
    for (const UnderlineCase& c : cases) {
        SCOPED_TRACE(CommandName(c.command));
        const RECT r = open.items[c.command];
        int lowestRow = -1;
        int leftmost = r.right;
        int rightmost = -1;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                if (b.at(x, y) == ink) {
                    lowestRow = y;
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        ASSERT_GE(lowestRow, 0);
        rightmostInk[c.command] = rightmost;
        std::vector<int> row;
        for (int x = r.left; x < r.right; ++x) {
            if (b.at(x, lowestRow) == ink)
                row.push_back(x);
        }
        ASSERT_GE(row.size(), 3u) << "a 1 px line, not a stray pixel";
        EXPECT_EQ(row.back() - row.front() + 1, static_cast<int>(row.size())) << "one unbroken line";
        EXPECT_LT(row.size(), 14u) << "under one letter only";
        if (c.firstLetter)
            EXPECT_EQ(row.front(), leftmost);
        else
            EXPECT_GT(row.front(), leftmost + 6);
    }
    // "Alt+F4" ends near the item's right edge, well past the longest label.
    EXPECT_GT(rightmostInk[SC_CLOSE], rightmostInk[SC_MINIMIZE] + 20);
    EXPECT_GT(rightmostInk[SC_CLOSE], rightmostInk[SC_MAXIMIZE] + 20);
    EXPECT_GE(rightmostInk[SC_CLOSE], open.items[SC_CLOSE].right - 20);
    EXPECT_LT(rightmostInk[SC_CLOSE], open.items[SC_CLOSE].right - 4);
}

// ---------------------------------------------------------------------------
// The menu's loop and the rest of the program.

TEST(SystemMenuLoop, QuitEndsTheMenuAndIsPostedAgain)
{
    MenuRun run;
    run.OpenFromKeyboard();
    MenuSnapshot open;
    run.SnapshotAt(ms(10), open);
    run.QuitAt(ms(20), 7);
    const int exitCode = run.Run();

    ASSERT_NE(open.window, nullptr);
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(seams::OpenSystemMenu(), nullptr);
    EXPECT_EQ(seams::WindowsOfClass(platform::kSystemMenuClass), 0u);
    EXPECT_TRUE(run.Commands().empty());
}

TEST(SystemMenuLoop, TimersKeepFiringWhileItIsOpen)
{
    MenuRun run;
    SetTimer(run.owner, 1, 100, nullptr);
    run.OpenFromKeyboard(ms(50));
    run.Key(ms(1050), VK_ESCAPE);
    run.QuitAt(ms(1100));
    run.Run();
    // Ticks at 100, 200, ... 1000 all fall while the menu is open.
    EXPECT_GE(run.log.ticksWhileMenuOpen, 9);
    EXPECT_TRUE(run.Commands().empty());
}

TEST(SystemMenuLoop, ASecondOpeningWhileOneIsOpenReturnsAtOnce)
{
    MenuRun run;
    run.OpenFromKeyboard();
    platform::Instant before{}, after{};
    HWND first = nullptr;
    run.At(ms(10), [&] {
        first = seams::OpenSystemMenu();
        before = run.backend().now();
        platform::ShowSystemMenu(run.owner, POINT{0, 0}, true);
        after = run.backend().now();
    });
    // The same through the window's own road to it.
    run.At(ms(20), [&] { PostMessageA(run.owner, WM_SYSCOMMAND, SC_KEYMENU, 0); });
    MenuSnapshot second;
    run.SnapshotAt(ms(30), second);
    run.Key(ms(40), VK_ESCAPE);
    MenuSnapshot afterEscape;
    run.SnapshotAt(ms(50), afterEscape);
    run.QuitAt(ms(60));
    run.Run();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(before, after) << "the second call ran a loop of its own";
    EXPECT_EQ(second.window, first);
    EXPECT_EQ(second.menuWindows, 1);
    // One Escape closed everything: there was only one menu.
    EXPECT_EQ(afterEscape.window, nullptr);
    EXPECT_EQ(afterEscape.menuWindows, 0);
    EXPECT_TRUE(run.Commands().empty());
}

TEST(SystemMenuLoop, TheWindowDestroyedWhileItsMenuIsOpenEndsTheMenu)
{
    MenuRun run;
    run.OpenFromKeyboard();
    run.At(ms(10), [&run] { DestroyWindow(run.owner); });
    MenuSnapshot after;
    run.SnapshotAt(ms(20), after);
    run.QuitAt(ms(30));
    run.Run();

    EXPECT_EQ(after.window, nullptr);
    EXPECT_EQ(after.menuWindows, 0);
    EXPECT_TRUE(run.Commands().empty());
}

} // namespace
