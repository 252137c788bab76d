// The window menu: a popup of the platform's own with a tracking loop of its
// own, as Windows runs one for every menu. While it is open the keyboard and
// the pointer belong to it; timers, paints and posted messages keep flowing
// to their windows. A chosen item reaches the window as a posted
// WM_SYSCOMMAND once the menu is gone, so the program sees it like any other.
#include "platform/chrome/system_menu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "platform/chrome/modal_loop.h"
#include "platform/chrome/own_window_class.h"
#include "platform/core/desktop.h"
#include "platform/core/device_context.h"
#include "platform/core/language.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/font.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/paint_api.h"
#include "platform/api/rect.h"
#include "platform/core/desktop_colors.h"
#include "platform/core/window_monitor.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

constexpr const auto& kItems = kSystemMenuItems;
constexpr int kItemCount = static_cast<int>(kItems.size());

constexpr bool IsSeparator(const MenuItem& item) { return item.command == 0; }

MenuState*& OpenMenu() { return Desktop::get().part<SystemMenuSlot>().state; }

// Marks the menu open however ShowSystemMenu is left, an exception included.
struct OpenMenuScope {
    explicit OpenMenuScope(MenuState& state) { OpenMenu() = &state; }
    ~OpenMenuScope() { OpenMenu() = nullptr; }
    OpenMenuScope(const OpenMenuScope&) = delete;
    OpenMenuScope& operator=(const OpenMenuScope&) = delete;
};

// The classic proportions, fitted to the system font.
constexpr int kBorder = 3;           // the raised edge and a 1 px gap inside it
constexpr int kItemPadding = 2;      // above and below an item's text
constexpr int kSeparatorHeight = 9;  // an etched line across the middle
constexpr int kLabelIndent = 16;     // the column classic menus keep for check marks
constexpr int kRightMargin = 16;     // the column they keep for submenu arrows
constexpr int kAcceleratorGap = 24;  // between the longest label and the longest shortcut

// As wide as its longest label and its longest shortcut, in whatever
// language they are.
MenuLayout LayOut(const std::array<MenuText, kSystemMenuItems.size()>& texts)
{
    const BitmapFont& font = SystemFont();
    int labelWidth = 0;
    int acceleratorWidth = 0;
    for (const MenuText& text : texts) {
        labelWidth = std::max(labelWidth, font.textWidthUtf8(text.label));
        acceleratorWidth = std::max(acceleratorWidth, font.textWidthUtf8(text.accelerator));
    }
    const int itemWidth =
        kLabelIndent + labelWidth + (acceleratorWidth > 0 ? kAcceleratorGap + acceleratorWidth : 0) + kRightMargin;

    MenuLayout layout;
    int y = kBorder;
    for (int i = 0; i < kItemCount; ++i) {
        const int height = IsSeparator(kItems[i]) ? kSeparatorHeight : font.height() + 2 * kItemPadding;
        layout.items[i] = RECT{kBorder, y, kBorder + itemWidth, y + height};
        y += height;
    }
    layout.size = SIZE{itemWidth + 2 * kBorder, y + kBorder};
    return layout;
}

// Which commands make sense in the window's present state and style.
bool CommandEnabled(UINT command, const Window& owner)
{
    const bool normal = !owner.minimized() && !owner.maximized();
    switch (command) {
    case SC_RESTORE:
        return !normal;
    case SC_MOVE:
        return normal;
    case SC_SIZE:
        return normal && (owner.style() & WS_THICKFRAME) != 0;
    case SC_MINIMIZE:
        return (owner.style() & WS_MINIMIZEBOX) != 0 && !owner.minimized();
    case SC_MAXIMIZE:
        return (owner.style() & WS_MAXIMIZEBOX) != 0 && !owner.maximized();
    case SC_CLOSE:
        return (owner.style() & WS_SYSMENU) != 0;
    default:
        return false;
    }
}

void Invalidate(const MenuState& state)
{
    if (state.window != nullptr)
        InvalidateRect(state.window, nullptr, FALSE);
}

void Select(MenuState& state, int item, bool byPointer)
{
    state.selectedByPointer = byPointer && item >= 0;
    if (item == state.selected)
        return;
    state.selected = item;
    Invalidate(state);
    // What the menu shows changed: an assistive tool follows the highlight.
    if (state.window != nullptr)
        Desktop::get().windowChanged(state.window);
}

// The next enabled item after `from` in the direction of `step`, wrapping
// around; -1 when no item is enabled.
int NextEnabled(const MenuState& state, int from, int step)
{
    int i = from;
    for (int n = 0; n < kItemCount; ++n) {
        i = (i + step + kItemCount) % kItemCount;
        if (state.enabled[i])
            return i;
    }
    return -1;
}

void MoveSelection(MenuState& state, int step)
{
    // With nothing selected, Down starts at the top and Up at the bottom.
    const int from = state.selected >= 0 ? state.selected : (step > 0 ? -1 : kItemCount);
    const int next = NextEnabled(state, from, step);
    if (next >= 0)
        Select(state, next, false);
}

void Dismiss(MenuState& state)
{
    if (state.finished())
        return;
    state.dismissed = true;
    // The loop may be asleep in GetMessage; give it something to wake for.
    // A thread message, since the menu window may be on its way out.
    if (state.looping)
        PostMessageA(nullptr, WM_NULL, 0, 0);
}

int IndexOf(UINT command)
{
    for (int i = 0; i < kItemCount; ++i) {
        if (kItems[i].command == command)
            return i;
    }
    return -1;
}

// The item under a point in window coordinates, separators left out.
int ItemAt(const MenuState& state, POINT p)
{
    for (int i = 0; i < kItemCount; ++i) {
        if (!IsSeparator(kItems[i]) && Contains(state.layout.items[i], p))
            return i;
    }
    return -1;
}

// Letters and digits of ASCII: the virtual-key code of a key is its
// upper-case letter or its digit.
bool HasKeyCode(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); }

void OnKey(MenuState& state, UINT key)
{
    switch (key) {
    case VK_ESCAPE:
    case VK_MENU:
        Dismiss(state);
        return;
    case VK_UP:
        MoveSelection(state, -1);
        return;
    case VK_DOWN:
        MoveSelection(state, 1);
        return;
    case VK_RETURN:
        if (state.selected >= 0 && state.enabled[state.selected])
            state.chosen = state.selected;
        return;
    default:
        break;
    }
    // An ASCII letter or digit is its key's virtual-key code; any other
    // mnemonic comes as the character the key types (OnCharacter).
    for (int i = 0; i < kItemCount; ++i) {
        const char32_t mnemonic = state.texts[i].mnemonic;
        if (IsSeparator(kItems[i]) || !HasKeyCode(mnemonic) || UpperCaseLetter(mnemonic) != key)
            continue;
        // A greyed item's letter does nothing, and the menu stays open.
        if (state.enabled[i])
            state.chosen = i;
        return;
    }
}

void OnCharacter(MenuState& state, char32_t character)
{
    for (int i = 0; i < kItemCount; ++i) {
        const char32_t mnemonic = state.texts[i].mnemonic;
        if (IsSeparator(kItems[i]) || mnemonic == 0 || HasKeyCode(mnemonic) ||
            UpperCaseLetter(mnemonic) != UpperCaseLetter(character))
            continue;
        if (state.enabled[i])
            state.chosen = i;
        return;
    }
}

// Every mouse message while the menu is open, whichever window it was for.
// Moves and releases are placed by their screen position, since a press
// that began on the window's caption keeps sending them there.
void OnMouse(MenuState& state, const MSG& msg)
{
    const Window* menu = Desktop::get().find(state.window);
    if (menu == nullptr)
        return;
    const POINT p{msg.pt.x - menu->rect().left, msg.pt.y - menu->rect().top};
    const int item = ItemAt(state, p);
    const int enabledItem = item >= 0 && state.enabled[item] ? item : -1;

    if (IsButtonDown(msg.message)) {
        // The second press of a double-click on the icon that opened the
        // menu closes the window, as the double-click does without a menu.
        if (msg.message == WM_NCLBUTTONDBLCLK && msg.hwnd == state.owner && msg.wParam == HTSYSMENU) {
            const int close = IndexOf(SC_CLOSE);
            if (state.enabled[close]) {
                state.chosen = close;
                state.chosenAt = msg.pt;
            } else {
                Dismiss(state);
            }
            return;
        }
        // A press anywhere else closes the menu, and goes no further; one
        // outside it may come to the menu itself, which holds the pointer.
        if (msg.hwnd != state.window || !Contains(menu->rect(), msg.pt)) {
            Dismiss(state);
            return;
        }
        state.pointerEngaged = true;
        if (enabledItem >= 0)
            Select(state, enabledItem, true);
        return;
    }
    if (IsButtonUp(msg.message)) {
        if (state.pointerEngaged && enabledItem >= 0) {
            state.chosen = enabledItem;
            state.chosenAt = msg.pt;
        }
        return;
    }
    if (msg.pt != state.pointerAtOpen)
        state.pointerEngaged = true;
    if (enabledItem >= 0)
        Select(state, enabledItem, true);
    else if (state.selectedByPointer)
        Select(state, -1, true);
}

// Runs until an item is chosen, the menu is dismissed or its window is
// gone. The menu holds the pointer and the keyboard: no other window sees
// them while it is open.
ModalEnd RunMenuLoop(MenuState& state)
{
    struct Looping {
        bool& flag;
        explicit Looping(bool& f) : flag(f) { flag = true; }
        ~Looping() { flag = false; }
    } looping(state.looping);

    return RunModalLoop(
        state.window,
        [&](const MSG& msg) {
            if (msg.message == WM_NULL && msg.hwnd == nullptr)
                return ModalStep::Consume;  // the wake-up Dismiss posted
            if (IsMouseMessage(msg.message)) {
                OnMouse(state, msg);
                return ModalStep::Consume;
            }
            if (IsKeyMessage(msg.message)) {
                if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
                    OnKey(state, static_cast<UINT>(msg.wParam));
                else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
                    OnCharacter(state, static_cast<char32_t>(msg.wParam));
                return ModalStep::Consume;
            }
            return ModalStep::Dispatch;
        },
        [&] { return state.finished(); });
}

// One item's text: the label with its mnemonic underlined, and the shortcut
// right-aligned. `dx`, `dy` shift it for the highlight of a greyed item.
void DrawItemText(Bitmap& target, const MenuText& text, const RECT& itemRect, int dx, int dy, Pixel ink,
                  const RECT& clip)
{
    const BitmapFont& font = SystemFont();
    const int x = itemRect.left + kLabelIndent + dx;
    const int y = itemRect.top + (Height(itemRect) - font.height()) / 2 + dy;
    font.drawTextUtf8(target, x, y, text.label, ink, std::nullopt, clip);
    if (text.mnemonic != 0) {
        const Glyph& glyph = font.glyphFor(text.mnemonic);
        const int left = x + font.textWidthUtf8(std::string_view(text.label).substr(0, text.mnemonicAt)) + glyph.left;
        DrawHorizontalLine(target, left, left + glyph.width, y + font.ascent() + 1, ink, clip);
    }
    if (!text.accelerator.empty()) {
        const int right = itemRect.right - kRightMargin + dx;
        font.drawTextUtf8(target, right - font.textWidthUtf8(text.accelerator), y, text.accelerator, ink,
                          std::nullopt, clip);
    }
}

void Paint(HWND handle, const MenuState& state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(handle, &paint);
    // The menu has no frame: its client area is the whole window, and the
    // layout's window coordinates are the pixels' own.
    DrawThrough(dc, [&](Bitmap& pixels, POINT, const RECT& clip) {
        const RECT bounds = pixels.bounds();
        FillRectangle(pixels, bounds, SysPixel(COLOR_MENU), clip);
        DrawEdge(pixels, bounds, Edge::Raised, CurrentColorScheme(), clip);
        for (int i = 0; i < kItemCount; ++i) {
            const MenuItem& item = kItems[i];
            const MenuText& text = state.texts[i];
            const RECT& r = state.layout.items[i];
            if (IsSeparator(item)) {
                const int y = r.top + Height(r) / 2 - 1;
                DrawHorizontalLine(pixels, r.left + 1, r.right - 1, y, SysPixel(COLOR_BTNSHADOW), clip);
                DrawHorizontalLine(pixels, r.left + 1, r.right - 1, y + 1, SysPixel(COLOR_BTNHIGHLIGHT), clip);
                continue;
            }
            if (!state.enabled[i]) {
                // Embossed: a highlight copy 1 px down and right, grey on top.
                DrawItemText(pixels, text, r, 1, 1, SysPixel(COLOR_BTNHIGHLIGHT), clip);
                DrawItemText(pixels, text, r, 0, 0, SysPixel(COLOR_GRAYTEXT), clip);
                continue;
            }
            const bool highlighted = i == state.selected;
            if (highlighted)
                FillRectangle(pixels, r, SysPixel(COLOR_HIGHLIGHT), clip);
            DrawItemText(pixels, text, r, 0, 0, SysPixel(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT), clip);
        }
    });
    EndPaint(handle, &paint);
}

LRESULT MenuProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuState* state = OpenMenu();
    if (state == nullptr || (state->window != nullptr && state->window != handle))
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(handle, *state);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_ACTIVATE:
        // Activation went elsewhere: the user is done with the menu.
        if (LOWORD(wParam) == WA_INACTIVE)
            Dismiss(*state);
        return 0;
    case WM_CLOSE:
        Dismiss(*state);
        return 0;
    case WM_NCDESTROY:
        // Destroyed from outside, with its owner perhaps: the menu is over.
        Dismiss(*state);
        state->window = nullptr;
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

} // namespace

void ShowSystemMenu(HWND owner, POINT screen, bool fromKeyboard)
{
    if (!Desktop::exists() || OpenMenu() != nullptr)
        return;
    Desktop& desktop = Desktop::get();
    const Window* ownerWindow = desktop.find(owner);
    if (ownerWindow == nullptr || ownerWindow->destroying())
        return;

    MenuState state;
    state.owner = owner;
    for (int i = 0; i < kItemCount; ++i) {
        if (!IsSeparator(kItems[i]))
            state.texts[i] = ParseMenuText(SystemText(std::string(kItems[i].text).c_str()));
    }
    state.layout = LayOut(state.texts);
    for (int i = 0; i < kItemCount; ++i)
        state.enabled[i] = !IsSeparator(kItems[i]) && CommandEnabled(kItems[i].command, *ownerWindow);
    state.pointerAtOpen = desktop.pointerPosition();
    // Kept on its owner's monitor, whole.
    const SIZE size = state.layout.size;
    const RECT placed = MovedInside(RECT{screen.x, screen.y, screen.x + size.cx, screen.y + size.cy},
                                    MonitorOfWindow(desktop.backend(), *ownerWindow).rect);
    const POINT at{placed.left, placed.top};

    // No CS_DBLCLKS: a quick second click on the menu is a second press.
    RegisterOwnWindowClass(kSystemMenuClass, &MenuProc, 0, COLOR_MENU);
    OpenMenuScope scope(state);
    HWND menu = CreateWindowExA(WS_EX_TOPMOST, kSystemMenuClass, "", WS_POPUP, at.x, at.y, state.layout.size.cx,
                                state.layout.size.cy, owner, nullptr, nullptr, nullptr);
    if (menu == nullptr)
        return;
    state.window = menu;
    if (fromKeyboard)
        state.selected = NextEnabled(state, -1, 1);

    // The menu takes the keyboard, yet to the user its window stays the
    // active one, as Windows shows it.
    ShowWindow(menu, SW_SHOW);
    if (IsWindow(owner))
        SendMessageA(owner, WM_NCACTIVATE, TRUE, 0);

    const ModalEnd end = RunMenuLoop(state);

    if (IsWindow(menu))
        DestroyWindow(menu);
    state.window = nullptr;
    if (end == ModalEnd::Quit)
        return;
    if (!IsWindow(owner))
        return;
    // Activation may have gone to another window while the menu was open.
    if (GetActiveWindow() != owner)
        SendMessageA(owner, WM_NCACTIVATE, FALSE, 0);
    if (state.chosen >= 0) {
        const LPARAM where = state.chosenAt ? MAKELPARAM(state.chosenAt->x, state.chosenAt->y) : 0;
        PostMessageA(owner, WM_SYSCOMMAND, kItems[state.chosen].command, where);
    }
}

} // namespace platform
