#include "platform/chrome/frame_painter.h"

#include <optional>

#include "platform/gfx/draw.h"
#include "platform/gfx/icons.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// Caption-button glyphs, drawn in the 12 x 10 content area of a 16 x 14
// button (DrawPushButton's content rectangle). Other button sizes centre them.
const MonoImage& MinimizeGlyph()
{
    static const MonoImage glyph = MonoImage::FromRows({
        "............",
        "............",
        "............",
        "............",
        "............",
        "............",
        "............",
        "..######....",
        "..######....",
        "............",
    });
    return glyph;
}

const MonoImage& MaximizeGlyph()
{
    static const MonoImage glyph = MonoImage::FromRows({
        ".#########..",
        ".#########..",
        ".#.......#..",
        ".#.......#..",
        ".#.......#..",
        ".#.......#..",
        ".#.......#..",
        ".#.......#..",
        ".#########..",
        "............",
    });
    return glyph;
}

const MonoImage& RestoreGlyph()
{
    static const MonoImage glyph = MonoImage::FromRows({
        "...######...",
        "...######...",
        "...#....#...",
        ".######.#...",
        ".######.#...",
        ".#....###...",
        ".#....#.....",
        ".#....#.....",
        ".######.....",
        "............",
    });
    return glyph;
}

const MonoImage& CloseGlyph()
{
    static const MonoImage glyph = MonoImage::FromRows({
        "............",
        "..##....##..",
        "...##..##...",
        "....####....",
        ".....##.....",
        "....####....",
        "...##..##...",
        "..##....##..",
        "............",
        "............",
    });
    return glyph;
}

// Fills `outer` except `hole`, as up to four bands, so the hole's pixels are
// never written even for a moment.
void FillAround(Bitmap& target, const RECT& outer, const RECT& hole, Pixel color, const RECT& clip)
{
    if (IsEmpty(hole)) {
        FillRectangle(target, outer, color, clip);
        return;
    }
    FillRectangle(target, RECT{outer.left, outer.top, outer.right, hole.top}, color, clip);
    FillRectangle(target, RECT{outer.left, hole.bottom, outer.right, outer.bottom}, color, clip);
    FillRectangle(target, RECT{outer.left, hole.top, hole.left, hole.bottom}, color, clip);
    FillRectangle(target, RECT{hole.right, hole.top, outer.right, hole.bottom}, color, clip);
}

void PaintBorder(Bitmap& target, const FrameLayout& layout, const FrameLook& look, const RECT& clip)
{
    const RECT window{0, 0, layout.window.cx, layout.window.cy};
    switch (layout.frameKind) {
    case FrameKind::None:
        break;
    case FrameKind::Thin:
        DrawRectangleFrame(target, window, SchemePixel(look.scheme, COLOR_WINDOWFRAME), clip);
        break;
    case FrameKind::Dialog:
        // The line inside the edge keeps the face colour of the background.
        DrawEdge(target, window, Edge::Raised, look.scheme, clip);
        break;
    case FrameKind::Sizing: {
        const RECT within = DrawEdge(target, window, Edge::Raised, look.scheme, clip);
        const Pixel border = SchemePixel(look.scheme, look.active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        FillAround(target, within, layout.inner, border, clip);
        break;
    }
    }
}

void PaintGlyph(Bitmap& target, const RECT& content, const MonoImage& glyph, bool enabled, ColorScheme scheme,
                const RECT& clip)
{
    const int x = content.left + (Width(content) - glyph.width()) / 2;
    const int y = content.top + (Height(content) - glyph.height()) / 2;
    if (enabled)
        DrawMonoImage(target, x, y, glyph, SchemePixel(scheme, COLOR_BTNTEXT), clip);
    else
        DrawDisabledMonoImage(target, x, y, glyph, scheme, clip);
}

void PaintButton(Bitmap& target, const RECT& rect, const MonoImage& glyph, bool pressed, bool enabled,
                 ColorScheme scheme, const RECT& clip)
{
    if (IsEmpty(rect))
        return;
    const RECT buttonClip = Intersect(rect, clip);
    // A greyed button does not go down when clicked.
    const ButtonState state = pressed && enabled ? ButtonState::Pressed : ButtonState::Normal;
    const RECT content = DrawPushButton(target, rect, state, scheme, buttonClip);
    PaintGlyph(target, content, glyph, enabled, scheme, buttonClip);
}

void PaintCaption(Bitmap& target, const FrameLayout& layout, const FrameLook& look, const RECT& clip)
{
    if (IsEmpty(layout.caption))
        return;
    FillRectangle(target, layout.caption,
                  SchemePixel(look.scheme, look.active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION), clip);
    FillRectangle(target, layout.captionLine, SchemePixel(look.scheme, COLOR_BTNFACE), clip);

    // The system-menu icon looks the same while its menu is open, as in the
    // classic look; only the menu shows that it was clicked.
    if (!IsEmpty(layout.sysMenu)) {
        const Icon& icon = look.smallIcon ? *look.smallIcon : ApplicationIcon(IconSize::Small);
        const RECT& box = layout.sysMenu;
        DrawIcon(target, box.left + (Width(box) - icon.width()) / 2, box.top + (Height(box) - icon.height()) / 2,
                 icon, Intersect(box, clip));
    }

    if (!IsEmpty(layout.title) && !look.title.empty()) {
        const BitmapFont& font = SystemFont();
        const std::string text = FitCaptionText(font, look.title, Width(layout.title));
        const int y = layout.caption.top + (Height(layout.caption) - font.height()) / 2;
        const Pixel ink = SchemePixel(look.scheme, look.active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT);
        font.drawText(target, layout.title.left, y, text, ink, std::nullopt, Intersect(layout.title, clip));
    }

    const bool minimized = layout.state == FrameState::Minimized;
    const bool maximized = layout.state == FrameState::Maximized;
    PaintButton(target, layout.minButton, minimized ? RestoreGlyph() : MinimizeGlyph(),
                look.pressed == CaptionButton::Minimize, layout.minEnabled, look.scheme, clip);
    PaintButton(target, layout.maxButton, maximized ? RestoreGlyph() : MaximizeGlyph(),
                look.pressed == CaptionButton::Maximize, layout.maxEnabled, look.scheme, clip);
    PaintButton(target, layout.closeButton, CloseGlyph(), look.pressed == CaptionButton::Close, true, look.scheme,
                clip);
}

} // namespace

CaptionButton CaptionButtonFromHit(LRESULT hit)
{
    for (const CaptionButtonOfHit& entry : kCaptionButtons) {
        if (entry.hit == hit)
            return entry.button;
    }
    return CaptionButton::None;
}

void PaintFrame(Bitmap& windowPixels, const FrameLayout& layout, const FrameLook& look)
{
    const RECT window{0, 0, layout.window.cx, layout.window.cy};
    const RECT clip = Intersect(window, windowPixels.bounds());
    if (IsEmpty(clip))
        return;

    // Face colour under everything, then the parts on top. Nothing below
    // reaches into the client rectangle: the frame, caption and client edge
    // all lie outside it by construction of the layout.
    FillAround(windowPixels, window, layout.client, SchemePixel(look.scheme, COLOR_BTNFACE), clip);
    PaintBorder(windowPixels, layout, look, clip);
    PaintCaption(windowPixels, layout, look, clip);
    if (!IsEmpty(layout.clientEdge))
        DrawEdge(windowPixels, layout.clientEdge, Edge::Sunken, look.scheme, clip);
}

std::string FitCaptionText(const BitmapFont& font, std::string_view text, int width)
{
    if (font.textWidth(text) <= width)
        return std::string(text);
    const std::string_view dots = "...";
    const int room = width - font.textWidth(dots);
    // The longest start that leaves room for the dots.
    std::size_t fits = 0;
    int used = 0;
    while (fits < text.size() && used + font.charWidth(static_cast<unsigned char>(text[fits])) <= room)
        used += font.charWidth(static_cast<unsigned char>(text[fits++]));
    // Dots straight after a word read better than after a space.
    while (fits > 0 && text[fits - 1] == ' ')
        --fits;
    if (fits == 0)
        return std::string(text);
    return std::string(text.substr(0, fits)).append(dots);
}

} // namespace platform
