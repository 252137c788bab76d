// The high-contrast schemes: what the frame, the window menu and the message
// box look like in them, GetSysColor and the system brushes answering them,
// and a change of scheme repainting what is on screen while the program's
// own DC colours stay as they were.
#include <gtest/gtest.h>

#include "headless_session.h"
#include "test_window.h"
#include "chrome_probe.h"
#include "platform/api/gdi_api.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/frame_layout.h"

using namespace testing_support;
using platform::Bitmap;
using platform::ColorScheme;
using platform::Pixel;
using platform::SchemePixel;

namespace {

void RunUntil(HeadlessSession& session, long long end)
{
    session.backend().at(ms(end), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
}

int Count(const Bitmap& b, const RECT& r, Pixel p)
{
    int n = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += b.at(x, y) == p ? 1 : 0;
    return n;
}

// What the display shows of the 75 x 75 test window's frame.
struct FrameSample {
    Pixel caption, border, buttonEdge, buttonFace, client;
};

FrameSample SampleFrame(HeadlessSession& session, HWND hwnd)
{
    const Bitmap& screen = session.backend().surface(kMainSurface)->screen;
    const platform::FrameLayout& layout = session.desktop().find(hwnd)->layout();
    const RECT close = layout.closeButton;
    return FrameSample{screen.at(52, 13), screen.at(2, 40), screen.at(close.left, close.top),
                       screen.at(close.left + 2, close.top + 2),
                       screen.at(layout.client.right - 2, layout.client.bottom - 2)};
}

FrameSample Expected(ColorScheme scheme)
{
    return FrameSample{SchemePixel(scheme, COLOR_ACTIVECAPTION), SchemePixel(scheme, COLOR_ACTIVEBORDER),
                       SchemePixel(scheme, COLOR_BTNHIGHLIGHT), SchemePixel(scheme, COLOR_BTNFACE),
                       SchemePixel(scheme, COLOR_WINDOW)};
}

void ExpectFrame(const FrameSample& seen, ColorScheme scheme)
{
    const FrameSample want = Expected(scheme);
    EXPECT_EQ(seen.caption, want.caption);
    EXPECT_EQ(seen.border, want.border);
    EXPECT_EQ(seen.buttonEdge, want.buttonEdge);
    EXPECT_EQ(seen.buttonFace, want.buttonFace);
    EXPECT_EQ(seen.client, want.client);
}

TEST(HighContrast, TheFrameFollowsTheDesktopsSchemeLive)
{
    HeadlessSession session;
    HWND hwnd = CreateTestWindow({"HighContrastFrame"});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    FrameSample classic{}, black{}, white{}, back{};
    auto& backend = session.backend();
    backend.at(ms(50), [&] { classic = SampleFrame(session, hwnd); });
    backend.at(ms(100), [&] { backend.setColorScheme(ColorScheme::HighContrastBlack); });
    backend.at(ms(150), [&] { black = SampleFrame(session, hwnd); });
    backend.at(ms(200), [&] { backend.setColorScheme(ColorScheme::HighContrastWhite); });
    backend.at(ms(250), [&] { white = SampleFrame(session, hwnd); });
    backend.at(ms(300), [&] { backend.setColorScheme(ColorScheme::Classic); });
    backend.at(ms(350), [&] { back = SampleFrame(session, hwnd); });
    RunUntil(session, 400);
    {
        SCOPED_TRACE("classic");
        ExpectFrame(classic, ColorScheme::Classic);
    }
    {
        SCOPED_TRACE("high contrast black");
        ExpectFrame(black, ColorScheme::HighContrastBlack);
        // Black faces, a purple caption: nothing of the classic grey or navy.
        EXPECT_EQ(black.buttonFace, platform::PixelFromColorref(RGB(0, 0, 0)));
        EXPECT_NE(black.caption, classic.caption);
    }
    {
        SCOPED_TRACE("high contrast white");
        ExpectFrame(white, ColorScheme::HighContrastWhite);
    }
    {
        SCOPED_TRACE("classic again");
        ExpectFrame(back, ColorScheme::Classic);
    }
}

TEST(HighContrast, SystemColoursAndBrushesAnswerTheSchemeAndTheDCKeepsItsDefaults)
{
    HeadlessSession session;
    HWND hwnd = CreateTestWindow({"HighContrastColours"});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    session.backend().setColorScheme(ColorScheme::HighContrastBlack);
    COLORREF face = 1, text = 1, background = 1;
    Pixel brushed{};
    session.backend().at(ms(10), [&] {
        face = GetSysColor(COLOR_BTNFACE);
        HDC dc = GetDC(hwnd);
        text = GetTextColor(dc);
        background = GetBkColor(dc);
        const RECT spot{0, 0, 1, 1};
        FillRect(dc, &spot, GetSysColorBrush(COLOR_HIGHLIGHT));
        ReleaseDC(hwnd, dc);
        const RECT client = session.desktop().find(hwnd)->clientRectInWindow();
        brushed = session.desktop().find(hwnd)->pixels().at(client.left, client.top);
    });
    RunUntil(session, 50);
    EXPECT_EQ(face, RGB(0, 0, 0));
    EXPECT_EQ(brushed, SchemePixel(ColorScheme::HighContrastBlack, COLOR_HIGHLIGHT));
    // A program's own drawing stays black on white, as it is on Windows.
    EXPECT_EQ(text, RGB(0, 0, 0));
    EXPECT_EQ(background, RGB(255, 255, 255));
    EXPECT_EQ(GetSysColorBrush(COLOR_COUNT), nullptr);
    EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(HighContrast, TheWindowMenuAndTheMessageBoxDrawInTheScheme)
{
    constexpr ColorScheme kScheme = ColorScheme::HighContrastBlack;
    HeadlessSession session;
    HWND hwnd = CreateTestWindow({"HighContrastOwner", &DefaultProc, RECT{100, 100, 400, 300}});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    auto& backend = session.backend();
    backend.setColorScheme(kScheme);
    Bitmap menu, box;
    RECT item{};
    // The menu from the keyboard, looked at, closed; then the box.
    backend.key(ms(10), kMainSurface, VK_SPACE, platform::kAlt);
    backend.at(ms(30), [&] {
        HWND open = seams::OpenSystemMenu();
        ASSERT_NE(open, nullptr);
        menu = backend.surface(session.desktop().find(open)->surface())->screen;
        item = seams::SystemMenuItemRect(SC_SIZE);
    });
    backend.key(ms(40), kMainSurface, VK_ESCAPE);
    backend.at(ms(100), [&] {
        backend.at(ms(150), [&] {
            const auto open = seams::OpenMessageBoxes();
            ASSERT_EQ(open.size(), 1u);
            box = backend.surface(session.desktop().find(open[0].window)->surface())->screen;
            PostMessageA(open[0].window, WM_KEYDOWN, VK_RETURN, 0);
        });
        MessageBoxA(hwnd, "A required resource was unavailable.", "kelvaro", MB_ICONSTOP);
    });
    RunUntil(session, 300);

    ASSERT_FALSE(menu.width() == 0);
    EXPECT_EQ(menu.at(menu.width() / 2, 0), SchemePixel(kScheme, COLOR_3DLIGHT));
    EXPECT_GT(Count(menu, item, SchemePixel(kScheme, COLOR_MENU)), platform::Width(item) * platform::Height(item) / 2);
    EXPECT_GT(Count(menu, item, SchemePixel(kScheme, COLOR_MENUTEXT)), 10);

    ASSERT_FALSE(box.width() == 0);
    const RECT whole = box.bounds();
    // The box's face and its text in the scheme's button colours; the caption
    // of the active box in its caption colour.
    const int area = platform::Width(whole) * platform::Height(whole);
    EXPECT_GT(Count(box, whole, SchemePixel(kScheme, COLOR_BTNFACE)), area / 3);
    EXPECT_GT(Count(box, whole, SchemePixel(kScheme, COLOR_BTNTEXT)), 50);
    EXPECT_GT(Count(box, whole, SchemePixel(kScheme, COLOR_ACTIVECAPTION)), 100);
    EXPECT_EQ(Count(box, whole, SchemePixel(ColorScheme::Classic, COLOR_ACTIVECAPTION)), 0);
}

} // namespace
