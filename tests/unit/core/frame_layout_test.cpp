#include "platform/core/frame_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

std::string Show(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) { return !IsEmpty(Intersect(a, b)); }

constexpr DWORD kNoCaptionButtons = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

struct LayoutCase {
    const char* name;
    SIZE window;
    DWORD style;
    DWORD exStyle;
    FrameState state;
    FrameKind kind;
    RECT client;
    RECT caption;  // empty: no caption
    bool sysMenuIcon;
    bool minMax;
    bool sizable;
};

class LayoutTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, PlacesClientCaptionAndButtons)
{
    const LayoutCase& c = GetParam();
    const FrameLayout l = ComputeFrameLayout(c.window, c.style, c.exStyle, c.state);
    EXPECT_EQ(l.frameKind, c.kind);
    EXPECT_EQ(l.client, c.client) << Show(l.client);
    EXPECT_EQ(l.caption, c.caption) << Show(l.caption);
    EXPECT_EQ(!IsEmpty(l.sysMenu), c.sysMenuIcon) << Show(l.sysMenu);
    EXPECT_EQ(!IsEmpty(l.minButton), c.minMax);
    EXPECT_EQ(!IsEmpty(l.maxButton), c.minMax);
    EXPECT_EQ(l.sizable(), c.sizable);
    if (!IsEmpty(l.caption)) {
        EXPECT_EQ(Height(l.caption) + Height(l.captionLine), 19);
        EXPECT_EQ(l.captionLine.top, l.caption.bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTable,
    testing::Values(
        LayoutCase{"Overlapped75", {75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal,
                   FrameKind::Sizing, {6, 25, 69, 69}, {4, 4, 71, 22}, true, true, true},
        LayoutCase{"Overlapped200", {200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal,
                   FrameKind::Sizing, {6, 25, 194, 114}, {4, 4, 196, 22}, true, true, true},
        LayoutCase{"NoClientEdge", {200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal, FrameKind::Sizing,
                   {4, 23, 196, 116}, {4, 4, 196, 22}, true, true, true},
        // A maximised window keeps its frame; it just cannot be dragged by it.
        LayoutCase{"Maximized", {200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Maximized,
                   FrameKind::Sizing, {6, 25, 194, 114}, {4, 4, 196, 22}, true, true, false},
        LayoutCase{"Minimized", {160, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Minimized,
                   FrameKind::Sizing, {4, 23, 4, 23}, {4, 4, 156, 22}, true, true, false},
        LayoutCase{"FixedFrame", {100, 60}, kNoCaptionButtons, 0, FrameState::Normal, FrameKind::Dialog,
                   {3, 22, 97, 57}, {3, 3, 97, 21}, true, false, false},
        LayoutCase{"ModalDialogHasNoIcon", {100, 60}, WS_POPUP | kNoCaptionButtons, WS_EX_DLGMODALFRAME,
                   FrameState::Normal, FrameKind::Dialog, {3, 22, 97, 57}, {3, 3, 97, 21}, false, false, false},
        LayoutCase{"ThinBorderNoCaption", {50, 40}, WS_POPUP | WS_BORDER, 0, FrameState::Normal, FrameKind::Thin,
                   {1, 1, 49, 39}, {}, false, false, false},
        LayoutCase{"SizingNoCaption", {50, 40}, WS_POPUP | WS_THICKFRAME, WS_EX_CLIENTEDGE, FrameState::Normal,
                   FrameKind::Sizing, {6, 6, 44, 34}, {}, false, false, true},
        LayoutCase{"BareClientEdge", {50, 40}, WS_POPUP, WS_EX_CLIENTEDGE, FrameState::Normal, FrameKind::None,
                   {2, 2, 48, 38}, {}, false, false, false},
        // Caption without WS_SYSMENU: no icon, no buttons, title across the bar.
        LayoutCase{"CaptionOnly", {100, 60}, WS_POPUP | WS_CAPTION, 0, FrameState::Normal, FrameKind::Dialog,
                   {3, 22, 97, 57}, {3, 3, 97, 21}, false, false, false}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(FrameLayout, CaptionButtonsOf75PxWindowSitAtTheirClassicPlaces)
{
    const FrameLayout l = ComputeFrameLayout({75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
    // 16 x 14 buttons, 2 px from the caption's right end; close 2 px apart
    // from maximise; minimise touching maximise.
    EXPECT_EQ(l.closeButton, (RECT{53, 6, 69, 20}));
    EXPECT_EQ(l.maxButton, (RECT{35, 6, 51, 20}));
    EXPECT_EQ(l.minButton, (RECT{19, 6, 35, 20}));
    // The icon keeps the caption's left end, the minimise button lying over
    // its last pixels; no room is left for the title.
    EXPECT_EQ(l.sysMenu, (RECT{4, 4, 22, 22}));
    EXPECT_TRUE(IsEmpty(l.title));
    EXPECT_EQ(l.clientEdge, (RECT{4, 23, 71, 71}));
}

TEST(FrameLayout, TitleStartsAfterTheIconAndStopsBeforeTheButtons)
{
    const FrameLayout l =
        ComputeFrameLayout({200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
    EXPECT_EQ(l.sysMenu, (RECT{4, 4, 22, 22}));
    EXPECT_GT(l.title.left, l.sysMenu.right);
    EXPECT_LT(l.title.right, l.minButton.left);
    EXPECT_EQ(l.title.top, l.caption.top);
    EXPECT_EQ(l.title.bottom, l.caption.bottom);
}

// From the minimum track size to wide: the icon is always at the caption's
// left end and answers there; the buttons win where they lie over it, and
// the title, when there is room for it, lies between the two.
TEST(FrameLayout, IconKeepsTheCaptionsLeftEndAtEveryWidth)
{
    const SIZE minimum = MinimumTrackSize(WS_OVERLAPPEDWINDOW, 0);
    for (int w = minimum.cx; w <= 300; ++w) {
        SCOPED_TRACE(w);
        const FrameLayout l = ComputeFrameLayout({w, 75}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal);
        EXPECT_EQ(l.sysMenu, (RECT{4, 4, 22, 22}));
        EXPECT_EQ(HitTest(l, POINT{8, 13}), HTSYSMENU);
        EXPECT_EQ(HitTest(l, POINT{l.minButton.left, 13}), HTMINBUTTON);
        if (!IsEmpty(l.title)) {
            EXPECT_GT(l.title.left, l.sysMenu.right);
            EXPECT_LT(l.title.right, l.minButton.left);
        }
        EXPECT_EQ(IsEmpty(l.title), l.minButton.left - l.sysMenu.right < 4);
    }
}

// At 75 px and at the minimum track size the three buttons are whole,
// inside the caption, apart, and every one of their pixels finds them.
TEST(FrameLayout, ButtonsStayWholeAndHitTestableWhenNarrow)
{
    const SIZE minimum = MinimumTrackSize(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE);
    for (SIZE size : {SIZE{75, 75}, minimum}) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        const FrameLayout l = ComputeFrameLayout(size, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
        const std::vector<std::pair<RECT, LRESULT>> buttons = {
            {l.minButton, HTMINBUTTON}, {l.maxButton, HTMAXBUTTON}, {l.closeButton, HTCLOSE}};
        for (const auto& [rect, code] : buttons) {
            EXPECT_EQ(Width(rect), 16) << code;
            EXPECT_EQ(Height(rect), 14) << code;
            EXPECT_TRUE(Inside(rect, l.caption)) << code << " " << Show(rect);
            for (LONG y = rect.top; y < rect.bottom; ++y)
                for (LONG x = rect.left; x < rect.right; ++x)
                    ASSERT_EQ(HitTest(l, POINT{x, y}), code) << x << "," << y;
        }
        EXPECT_FALSE(Overlap(l.minButton, l.maxButton));
        EXPECT_FALSE(Overlap(l.maxButton, l.closeButton));
        EXPECT_FALSE(Overlap(l.minButton, l.closeButton));
        EXPECT_FALSE(Overlap(l.title, l.minButton));
        // Some caption is left to drag the window by.
        EXPECT_GE(l.minButton.left - l.caption.left, 8);
    }
}

TEST(FrameLayout, MinimumTrackSizeLeavesAnEmptyClientAndNothingSpare)
{
    const SIZE minimum = MinimumTrackSize(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE);
    EXPECT_LE(minimum.cx, 75) << "the program's own window must not be below the minimum";
    const FrameLayout l = ComputeFrameLayout(minimum, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
    EXPECT_EQ(Height(l.client), 0);
    EXPECT_EQ(Height(l.clientEdge), 4);

    // Without buttons or caption the minimum shrinks to what is left.
    const SIZE bare = MinimumTrackSize(WS_POPUP | WS_THICKFRAME, WS_EX_CLIENTEDGE);
    EXPECT_EQ(bare, (SIZE{12, 12}));
    EXPECT_LT(MinimumTrackSize(kNoCaptionButtons, 0).cx, MinimumTrackSize(WS_OVERLAPPEDWINDOW, 0).cx);
}

// Windows too small for their parts: every rectangle stays inside the
// window and none is inverted, so painting and hit-testing stay safe.
TEST(FrameLayout, TinyWindowsGiveEmptyPartsNotInvertedOnes)
{
    for (SIZE size : {SIZE{0, 0}, SIZE{3, 3}, SIZE{9, 30}, SIZE{30, 9}, SIZE{-5, 20}}) {
        const FrameLayout l = ComputeFrameLayout(size, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
        const RECT bounds{0, 0, l.window.cx, l.window.cy};
        for (const RECT& r : {l.inner, l.caption, l.captionLine, l.sysMenu, l.minButton, l.maxButton,
                              l.closeButton, l.title, l.clientEdge, l.client}) {
            EXPECT_LE(r.left, r.right) << Show(r);
            EXPECT_LE(r.top, r.bottom) << Show(r);
            if (!IsEmpty(r)) {
                EXPECT_TRUE(Inside(r, bounds)) << Show(r);
            }
        }
    }
}

struct HitCase {
    POINT point;
    LRESULT expected;
};

class HitTest75 : public testing::TestWithParam<HitCase> {
protected:
    FrameLayout layout = ComputeFrameLayout({75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
};

TEST_P(HitTest75, FindsThePartUnderThePoint)
{
    const HitCase& c = GetParam();
    EXPECT_EQ(HitTest(layout, c.point), c.expected) << c.point.x << "," << c.point.y;
}

INSTANTIATE_TEST_SUITE_P(
    Points, HitTest75,
    testing::Values(
        // Outside.
        HitCase{{-1, 30}, HTNOWHERE}, HitCase{{75, 30}, HTNOWHERE}, HitCase{{30, 75}, HTNOWHERE},
        HitCase{{30, -1}, HTNOWHERE},
        // Corners and their zones along the edges (16 px from each corner).
        HitCase{{0, 0}, HTTOPLEFT}, HitCase{{74, 0}, HTTOPRIGHT}, HitCase{{0, 74}, HTBOTTOMLEFT},
        HitCase{{74, 74}, HTBOTTOMRIGHT}, HitCase{{15, 0}, HTTOPLEFT}, HitCase{{16, 0}, HTTOP},
        HitCase{{0, 15}, HTTOPLEFT}, HitCase{{0, 16}, HTLEFT}, HitCase{{59, 3}, HTTOPRIGHT},
        HitCase{{58, 3}, HTTOP}, HitCase{{3, 59}, HTBOTTOMLEFT}, HitCase{{71, 58}, HTRIGHT},
        // Edges.
        HitCase{{37, 0}, HTTOP}, HitCase{{37, 3}, HTTOP}, HitCase{{0, 40}, HTLEFT}, HitCase{{3, 40}, HTLEFT},
        HitCase{{74, 40}, HTRIGHT}, HitCase{{71, 40}, HTRIGHT}, HitCase{{37, 74}, HTBOTTOM},
        HitCase{{37, 71}, HTBOTTOM},
        // Caption, its line, the gap beside close, and the buttons' centres.
        HitCase{{30, 5}, HTCAPTION}, HitCase{{30, 21}, HTCAPTION}, HitCase{{10, 22}, HTCAPTION},
        HitCase{{52, 13}, HTCAPTION}, HitCase{{27, 13}, HTMINBUTTON}, HitCase{{43, 13}, HTMAXBUTTON},
        HitCase{{61, 13}, HTCLOSE},
        // The icon, and the minimise button where it lies over the icon.
        HitCase{{10, 12}, HTSYSMENU}, HitCase{{4, 21}, HTSYSMENU}, HitCase{{18, 13}, HTSYSMENU},
        HitCase{{19, 13}, HTMINBUTTON}, HitCase{{21, 6}, HTMINBUTTON}, HitCase{{21, 5}, HTSYSMENU},
        // Client edge and client.
        HitCase{{37, 47}, HTCLIENT}, HitCase{{6, 25}, HTCLIENT}, HitCase{{68, 68}, HTCLIENT},
        HitCase{{5, 40}, HTBORDER}, HitCase{{37, 23}, HTBORDER}, HitCase{{69, 68}, HTBORDER}));

TEST(HitTest, MaximisedAndFixedFramesAreBordersNotGrips)
{
    const FrameLayout maximized =
        ComputeFrameLayout({200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Maximized);
    for (POINT p : {POINT{0, 0}, POINT{100, 1}, POINT{199, 119}, POINT{2, 60}})
        EXPECT_EQ(HitTest(maximized, p), HTBORDER) << p.x << "," << p.y;
    EXPECT_EQ(HitTest(maximized, POINT{100, 60}), HTCLIENT);
    EXPECT_EQ(HitTest(maximized, POINT{186, 13}), HTCLOSE);

    const FrameLayout fixed = ComputeFrameLayout({100, 60}, kNoCaptionButtons, 0, FrameState::Normal);
    EXPECT_EQ(HitTest(fixed, POINT{0, 0}), HTBORDER);
    EXPECT_EQ(HitTest(fixed, POINT{50, 59}), HTBORDER);
    EXPECT_EQ(HitTest(fixed, POINT{87, 12}), HTCLOSE);
}

TEST(HitTest, SystemMenuIconAnswersWhereItIsShown)
{
    const FrameLayout wide = ComputeFrameLayout({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal);
    EXPECT_EQ(HitTest(wide, POINT{12, 12}), HTSYSMENU);
    EXPECT_EQ(HitTest(wide, POINT{40, 12}), HTCAPTION);
    const FrameLayout narrow = ComputeFrameLayout({75, 75}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal);
    EXPECT_EQ(HitTest(narrow, POINT{12, 12}), HTSYSMENU);
    // A dialog box has no icon: its corner is caption.
    const FrameLayout dialog =
        ComputeFrameLayout({200, 120}, WS_POPUP | kNoCaptionButtons, WS_EX_DLGMODALFRAME, FrameState::Normal);
    EXPECT_EQ(HitTest(dialog, POINT{12, 12}), HTCAPTION);
}

TEST(HitTest, MinimisedWindowIsAllTitleBar)
{
    const FrameLayout l = ComputeFrameLayout({160, 24}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Minimized);
    EXPECT_EQ(HitTest(l, POINT{80, 12}), HTCAPTION);
    EXPECT_EQ(HitTest(l, POINT{0, 0}), HTBORDER);
    EXPECT_EQ(HitTest(l, POINT{80, 23}), HTBORDER);
}

struct CommandCase {
    const char* name;
    DWORD style;
    FrameState state;
    UINT minCommand;
    UINT maxCommand;
    UINT closeCommand;
};

class CaptionCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(CaptionCommands, ButtonsStandForTheirSystemCommands)
{
    const CommandCase& c = GetParam();
    const FrameLayout l = ComputeFrameLayout({200, 120}, c.style, 0, c.state);
    EXPECT_EQ(CaptionButtonCommand(l, HTMINBUTTON), c.minCommand);
    EXPECT_EQ(CaptionButtonCommand(l, HTMAXBUTTON), c.maxCommand);
    EXPECT_EQ(CaptionButtonCommand(l, HTCLOSE), c.closeCommand);
    EXPECT_EQ(CaptionButtonCommand(l, HTCAPTION), 0u);
    EXPECT_EQ(CaptionButtonCommand(l, HTSYSMENU), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    States, CaptionCommands,
    testing::Values(
        CommandCase{"Normal", WS_OVERLAPPEDWINDOW, FrameState::Normal, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE},
        CommandCase{"Maximized", WS_OVERLAPPEDWINDOW, FrameState::Maximized, SC_MINIMIZE, SC_RESTORE, SC_CLOSE},
        CommandCase{"Minimized", WS_OVERLAPPEDWINDOW, FrameState::Minimized, SC_RESTORE, SC_MAXIMIZE, SC_CLOSE},
        // Only one box style: both buttons shown, the other greyed and inert.
        CommandCase{"MinimizeBoxOnly", kNoCaptionButtons | WS_THICKFRAME | WS_MINIMIZEBOX, FrameState::Normal,
                    SC_MINIMIZE, 0, SC_CLOSE},
        CommandCase{"NoBoxes", kNoCaptionButtons, FrameState::Normal, 0, 0, SC_CLOSE},
        CommandCase{"NoSysMenu", WS_OVERLAPPEDWINDOW & ~WS_SYSMENU, FrameState::Normal, 0, 0, 0}),
    [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// What a held button tracks is where the hit test finds the button: every
// pixel of a button's rectangle answers its code, in every state and at
// the smallest width; the icon's may lie under the buttons in a short caption.
TEST(CaptionButtonRect, IsWhereTheHitTestFindsEachPart)
{
    struct LayoutCase {
        SIZE size;
        FrameState state;
    };
    for (const LayoutCase& c : {LayoutCase{{200, 120}, FrameState::Normal}, LayoutCase{{75, 75}, FrameState::Normal},
                                LayoutCase{{200, 120}, FrameState::Maximized},
                                LayoutCase{{160, 24}, FrameState::Minimized}}) {
        const FrameLayout l = ComputeFrameLayout(c.size, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, c.state);
        for (const CaptionPart& part : kCaptionParts) {
            SCOPED_TRACE(std::to_string(c.size.cx) + " wide, part " + std::to_string(part.hit));
            const RECT r = CaptionButtonRect(l, part.hit);
            ASSERT_FALSE(IsEmpty(r));
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) {
                    const LRESULT hit = HitTest(l, POINT{x, y});
                    if (part.hit != HTSYSMENU || hit == HTSYSMENU)
                        ASSERT_EQ(hit, part.hit) << "at " << x << "," << y;
                    else
                        ASSERT_TRUE(hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE);
                }
        }
    }
    EXPECT_TRUE(IsEmpty(CaptionButtonRect(ComputeFrameLayout({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal),
                                          HTCAPTION)));
}

} // namespace
} // namespace platform
