#include "platform/chrome/frame_painter.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "platform/gfx/font.h"
#include "platform/gfx/icons.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/desktop_colors.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

// A colour no part of the frame uses, to tell painted pixels from untouched ones.
constexpr Pixel kSentinel = 0x123456;

struct Painted {
    FrameLayout layout;
    Bitmap pixels;
};

Painted Paint(SIZE size, DWORD style, DWORD exStyle, FrameState state, const FrameLook& look)
{
    Painted p{ComputeFrameLayout(size, style, exStyle, state), Bitmap(size.cx, size.cy, kSentinel)};
    PaintFrame(p.pixels, p.layout, look);
    return p;
}

Painted Paint75(const FrameLook& look, FrameState state = FrameState::Normal)
{
    return Paint({75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, state, look);
}

FrameLook Look(std::string title, bool active)
{
    FrameLook look;
    look.title = std::move(title);
    look.active = active;
    return look;
}

int Count(const Bitmap& b, const RECT& r, Pixel color)
{
    int n = 0;
    const RECT in = Intersect(r, b.bounds());
    for (LONG y = in.top; y < in.bottom; ++y)
        for (LONG x = in.left; x < in.right; ++x)
            n += b.at(x, y) == color;
    return n;
}

// The pixels of `rect` in `ink`, relative to the rect's top-left.
std::set<std::pair<int, int>> InkIn(const Bitmap& b, const RECT& r, Pixel ink)
{
    std::set<std::pair<int, int>> ink_pixels;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            if (b.at(x, y) == ink)
                ink_pixels.insert({x - r.left, y - r.top});
    return ink_pixels;
}

struct PaintCase {
    const char* name;
    SIZE size;
    DWORD style;
    DWORD exStyle;
    FrameState state;
};

class PaintsOnlyTheNonClientArea : public testing::TestWithParam<PaintCase> {};

// The client keeps every pixel the program drew; everything else is painted.
TEST_P(PaintsOnlyTheNonClientArea, ClientSurvivesAndTheRestIsCovered)
{
    const PaintCase& c = GetParam();
    const Painted p = Paint(c.size, c.style, c.exStyle, c.state, Look("Kelvaro", true));
    for (int y = 0; y < p.pixels.height(); ++y) {
        for (int x = 0; x < p.pixels.width(); ++x) {
            const bool inClient = Contains(p.layout.client, POINT{x, y});
            ASSERT_EQ(p.pixels.at(x, y) == kSentinel, inClient) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PaintsOnlyTheNonClientArea,
    testing::Values(PaintCase{"Overlapped75", {75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal},
                    PaintCase{"Overlapped200", {200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE,
                              FrameState::Normal},
                    PaintCase{"Maximized", {200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Maximized},
                    PaintCase{"Minimized", {160, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Minimized},
                    PaintCase{"Dialog", {120, 80}, WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME,
                              FrameState::Normal},
                    PaintCase{"ThinBorder", {40, 30}, WS_POPUP | WS_BORDER, 0, FrameState::Normal},
                    PaintCase{"Tiny", {7, 7}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal}),
    [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST(PaintFrame, CaptionColourFollowsActivation)
{
    for (bool active : {true, false}) {
        const Painted p = Paint75(Look("Kelvaro", active));
        const Pixel caption = SysPixel(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        const Pixel other = SysPixel(active ? COLOR_INACTIVECAPTION : COLOR_ACTIVECAPTION);
        // The strips above and below the buttons are bare caption.
        EXPECT_EQ(Count(p.pixels, RECT{22, 4, 69, 6}, caption), 2 * 47) << active;
        EXPECT_EQ(Count(p.pixels, RECT{22, 20, 69, 22}, caption), 2 * 47) << active;
        // Between the icon and the buttons (whose shadows, like the icon's,
        // are grey too) no other caption colour shows.
        const Painted wide = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal, Look("Kelvaro", active));
        EXPECT_EQ(Count(wide.pixels, RECT{22, 4, wide.layout.minButton.left, 22}, other), 0) << active;
        // The line under the caption is face-coloured.
        EXPECT_EQ(Count(p.pixels, p.layout.captionLine, SysPixel(COLOR_BTNFACE)), Width(p.layout.captionLine));
    }
}

TEST(PaintFrame, TitleIsDrawnInTheCaptionTextColourAndClippedToItsRoom)
{
    for (bool active : {true, false}) {
        const Pixel ink = SysPixel(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
        const Painted p = Paint({200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal,
                                Look("Kelvaro", active));
        EXPECT_GT(Count(p.pixels, p.layout.title, ink), 10) << active;

        // A title far too long for the bar stays out of the buttons and the icon.
        const Painted longTitle =
            Paint({120, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal, Look(std::string(200, 'W'), active));
        const FrameLayout& l = longTitle.layout;
        EXPECT_GT(Count(longTitle.pixels, l.title, ink), 0) << active;
        const Pixel bar = SysPixel(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        for (LONG y = l.caption.top; y < l.caption.bottom; ++y) {
            for (LONG x = l.caption.left; x < l.caption.right; ++x) {
                const POINT pt{x, y};
                if (Contains(l.title, pt) || Contains(l.sysMenu, pt) || Contains(l.minButton, pt) ||
                    Contains(l.maxButton, pt) || Contains(l.closeButton, pt))
                    continue;
                ASSERT_EQ(longTitle.pixels.at(x, y), bar) << x << "," << y;
            }
        }
    }
}

TEST(PaintFrame, ButtonsAreRaisedGreyFacesWithBlackGlyphs)
{
    const Painted p = Paint75(Look("Kelvaro", false));
    for (const RECT& b : {p.layout.minButton, p.layout.maxButton, p.layout.closeButton}) {
        EXPECT_EQ(p.pixels.at(b.left, b.top), SysPixel(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(p.pixels.at(b.right - 1, b.bottom - 1), SysPixel(COLOR_3DDKSHADOW));
        const RECT face = Inflate(b, -2, -2);
        EXPECT_GT(Count(p.pixels, face, SysPixel(COLOR_BTNFACE)), Width(face) * Height(face) / 2);
        EXPECT_GE(Count(p.pixels, face, SysPixel(COLOR_BTNTEXT)), 10);
    }
}

TEST(PaintFrame, PressedButtonSinksAndItsGlyphMovesOnePixel)
{
    const Painted up = Paint75(Look("Kelvaro", true));
    FrameLook pressedLook = Look("Kelvaro", true);
    for (CaptionButton which : {CaptionButton::Minimize, CaptionButton::Maximize, CaptionButton::Close}) {
        pressedLook.pressed = which;
        const Painted down = Paint75(pressedLook);
        const RECT b = which == CaptionButton::Minimize   ? up.layout.minButton
                       : which == CaptionButton::Maximize ? up.layout.maxButton
                                                          : up.layout.closeButton;
        EXPECT_EQ(down.pixels.at(b.left, b.top), SysPixel(COLOR_3DDKSHADOW));
        EXPECT_EQ(down.pixels.at(b.right - 1, b.bottom - 1), SysPixel(COLOR_BTNHIGHLIGHT));

        // Inside the 2 px edge only the glyph is black, and it moved by (1, 1).
        const Pixel black = SysPixel(COLOR_BTNTEXT);
        const RECT face = Inflate(b, -2, -2);
        std::set<std::pair<int, int>> shifted;
        for (auto [x, y] : InkIn(up.pixels, face, black))
            shifted.insert({x + 1, y + 1});
        EXPECT_FALSE(shifted.empty());
        EXPECT_EQ(InkIn(down.pixels, face, black), shifted);
    }
}

// The maximise button shows the restore glyph while maximised, and the
// minimise button shows the same glyph while minimised.
TEST(PaintFrame, RestoreGlyphReplacesTheStateItUndoes)
{
    const Pixel black = SysPixel(COLOR_BTNTEXT);
    const FrameLook look = Look("Kelvaro", true);
    const Painted normal = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal, look);
    const Painted maximized = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Maximized, look);
    const Painted minimized = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Minimized, look);

    const auto maximizeGlyph = InkIn(normal.pixels, normal.layout.maxButton, black);
    const auto restoreGlyph = InkIn(maximized.pixels, maximized.layout.maxButton, black);
    EXPECT_NE(maximizeGlyph, restoreGlyph);
    EXPECT_EQ(InkIn(minimized.pixels, minimized.layout.minButton, black), restoreGlyph);
    EXPECT_NE(InkIn(normal.pixels, normal.layout.minButton, black), restoreGlyph);
    EXPECT_EQ(InkIn(minimized.pixels, minimized.layout.maxButton, black), maximizeGlyph);
}

TEST(PaintFrame, GreyedButtonHasNoBlackAndDoesNotGoDown)
{
    FrameLook look = Look("Kelvaro", true);
    look.pressed = CaptionButton::Maximize;
    const Painted p = Paint({200, 120}, WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, 0, FrameState::Normal, look);
    const RECT b = p.layout.maxButton;
    ASSERT_FALSE(IsEmpty(b));
    EXPECT_EQ(Count(p.pixels, Inflate(b, -2, -2), SysPixel(COLOR_BTNTEXT)), 0);
    EXPECT_GT(Count(p.pixels, Inflate(b, -2, -2), SysPixel(COLOR_BTNSHADOW)), 10);
    EXPECT_EQ(p.pixels.at(b.left, b.top), SysPixel(COLOR_BTNHIGHLIGHT));
}

TEST(PaintFrame, FrameIsRaisedAndClientEdgeSunken)
{
    const Painted p = Paint75(Look("Kelvaro", true));
    const Bitmap& b = p.pixels;
    EXPECT_EQ(b.at(0, 0), SysPixel(COLOR_3DLIGHT));
    EXPECT_EQ(b.at(1, 1), SysPixel(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(b.at(74, 74), SysPixel(COLOR_3DDKSHADOW));
    EXPECT_EQ(b.at(73, 73), SysPixel(COLOR_BTNSHADOW));
    EXPECT_EQ(b.at(2, 40), SysPixel(COLOR_ACTIVEBORDER));
    EXPECT_EQ(b.at(4, 23), SysPixel(COLOR_BTNSHADOW));
    EXPECT_EQ(b.at(5, 24), SysPixel(COLOR_3DDKSHADOW));
    EXPECT_EQ(b.at(70, 70), SysPixel(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(b.at(69, 69), SysPixel(COLOR_3DLIGHT));
}

TEST(PaintFrame, SystemMenuShowsTheGivenIconOrTheDefault)
{
    const Painted plain = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal, Look("Kelvaro", true));
    const Pixel white = 0xFFFFFF;
    EXPECT_GT(Count(plain.pixels, plain.layout.sysMenu, white), 20) << "the default icon's white body";

    Icon green{Bitmap(16, 16, 0x00C000), MonoImage(16, 16)};
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            green.mask.set(x, y, true);
    FrameLook look = Look("Kelvaro", true);
    look.smallIcon = &green;
    const Painted custom = Paint({200, 120}, WS_OVERLAPPEDWINDOW, 0, FrameState::Normal, look);
    EXPECT_EQ(Count(custom.pixels, custom.layout.sysMenu, 0x00C000), 64);
    // Outside its mask the icon leaves the caption colour.
    EXPECT_EQ(Count(custom.pixels, custom.layout.sysMenu, SysPixel(COLOR_ACTIVECAPTION)),
              Width(custom.layout.sysMenu) * Height(custom.layout.sysMenu) - 64);
}

// Where `icon` is drawn with its top-left at `origin`, left of `right`: its
// opaque pixels, and the caption colour where it is clear.
int IconMismatches(const Bitmap& b, const Icon& icon, POINT origin, LONG right, Pixel caption)
{
    int mismatches = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width() && origin.x + x < right; ++x)
            mismatches += b.at(origin.x + x, origin.y + y) != (icon.mask.at(x, y) ? icon.color.at(x, y) : caption);
    return mismatches;
}

TEST(PaintFrame, CaptionIconAt75PxLiesUnderTheButtonsAndWideBesideTheTitle)
{
    const Icon& icon = ApplicationIcon(IconSize::Small);
    const Pixel caption = SysPixel(COLOR_ACTIVECAPTION);
    FrameLook look = Look("Kelvaro", true);
    look.smallIcon = &icon;

    // 75 px: the icon centred in the caption's left square, as far as the
    // minimise button, which is drawn whole over the rest of it.
    const Painted narrow = Paint75(look);
    ASSERT_EQ(narrow.layout.minButton.left, 19);
    EXPECT_EQ(IconMismatches(narrow.pixels, icon, POINT{5, 5}, narrow.layout.minButton.left, caption), 0);
    const Painted wide = Paint({200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal, look);
    const RECT& button = narrow.layout.minButton;
    const RECT& wideButton = wide.layout.minButton;
    for (LONG y = 0; y < Height(button); ++y)
        for (LONG x = 0; x < Width(button); ++x)
            ASSERT_EQ(narrow.pixels.at(button.left + x, button.top + y),
                      wide.pixels.at(wideButton.left + x, wideButton.top + y))
                << x << "," << y;

    // Wide: the whole icon, and the title from the first pixel after it.
    EXPECT_EQ(IconMismatches(wide.pixels, icon, POINT{5, 5}, wide.layout.sysMenu.right, caption), 0);
    const RECT& title = wide.layout.title;
    EXPECT_EQ(title.left, wide.layout.sysMenu.right + 1);
    const Pixel white = SysPixel(COLOR_CAPTIONTEXT);
    Bitmap expected(Width(title), Height(title), caption);
    const BitmapFont& font = SystemFont();
    font.drawText(expected, 0, (Height(wide.layout.caption) - font.height()) / 2, "Kelvaro", white, std::nullopt,
                  expected.bounds());
    EXPECT_EQ(InkIn(wide.pixels, title, white), InkIn(expected, expected.bounds(), white));
}

TEST(PaintFrame, SmallerBitmapIsClippedNotOverrun)
{
    const FrameLayout l = ComputeFrameLayout({200, 120}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
    Bitmap small(30, 10, kSentinel);
    PaintFrame(small, l, Look("", true));
    EXPECT_EQ(small.at(0, 0), SysPixel(COLOR_3DLIGHT));
    EXPECT_EQ(small.at(26, 5), SysPixel(COLOR_ACTIVECAPTION));
}

TEST(FitCaptionText, KeepsWhatFitsAndEndsTheRestWithDots)
{
    const BitmapFont& font = SystemFont();
    const std::string title = "Kelvaro Window";
    const int full = font.textWidth(title);
    EXPECT_EQ(FitCaptionText(font, title, full), title);
    EXPECT_EQ(FitCaptionText(font, title, full + 50), title);

    const std::string cut = FitCaptionText(font, title, full - 1);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(font.textWidth(cut), full - 1);
    // The longest start that fits: one more character would not.
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(title.compare(0, kept.size(), kept), 0);
    const std::string longer = title.substr(0, kept.size() + 1) + "...";
    EXPECT_GT(font.textWidth(longer), full - 1);
}

TEST(FitCaptionText, NoDotsAfterASpaceAndNoLoneDots)
{
    const BitmapFont& font = SystemFont();
    // Room for "Kelvaro " and the dots: the space is dropped before them.
    const int room = font.textWidth("Kelvaro ...");
    EXPECT_EQ(FitCaptionText(font, "Kelvaro Window", room), "Kelvaro...");
    // Room for the dots alone: the text is handed back for clipping.
    EXPECT_EQ(FitCaptionText(font, "Kelvaro", font.textWidth("...")), "Kelvaro");
    EXPECT_EQ(FitCaptionText(font, "Kelvaro", 0), "Kelvaro");
}

// A press the tracker holds on a part (by its hit code) is drawn on that
// part and nowhere else; the icon shows no press, as in the classic look.
TEST(CaptionButtonFromHit, APressedPartIsDrawnPushedInWhereTheLayoutHasIt)
{
    const Painted plain = Paint75(Look("Kelvaro", true));
    for (const CaptionPart& part : kCaptionParts) {
        SCOPED_TRACE(part.hit);
        FrameLook look = Look("Kelvaro", true);
        look.pressed = CaptionButtonFromHit(part.hit);
        const Painted pressed = Paint75(look);
        const RECT where = plain.layout.*part.rect;
        RECT changed{};
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x < 75; ++x)
                if (pressed.pixels.at(x, y) != plain.pixels.at(x, y))
                    changed = Union(changed, RECT{x, y, x + 1, y + 1});
        if (part.hit == HTSYSMENU) {
            EXPECT_TRUE(IsEmpty(changed));
            continue;
        }
        EXPECT_FALSE(IsEmpty(changed));
        EXPECT_EQ(Intersect(changed, where), changed) << "drawn outside the part's rectangle";
    }
    for (LRESULT other : {HTCAPTION, HTCLIENT, HTNOWHERE, HTBORDER})
        EXPECT_EQ(CaptionButtonFromHit(other), CaptionButton::None);
}

} // namespace
} // namespace platform
