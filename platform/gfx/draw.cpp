#include "platform/gfx/draw.h"

#include <algorithm>

#include "platform/api/rect.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// The rectangle a call may touch: its clip, inside the bitmap.
RECT DrawableArea(const Bitmap& target, const RECT& clip) { return Intersect(clip, target.bounds()); }

RECT Deflate(const RECT& r, LONG by) { return Inflate(r, -by, -by); }

// The two colour indices of one ring: above/left, then below/right.
struct Ring {
    int topLeft;
    int bottomRight;
};

void DrawRing(Bitmap& target, const RECT& rect, Ring ring, ColorScheme scheme, const RECT& clip)
{
    DrawBevel(target, rect, SchemePixel(scheme, ring.topLeft), SchemePixel(scheme, ring.bottomRight), clip);
}

} // namespace

MonoImage::MonoImage(int width, int height)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , bits_(static_cast<std::size_t>(width_) * height_, 0)
{
}

MonoImage MonoImage::FromRows(std::initializer_list<std::string_view> rows)
{
    std::size_t width = 0;
    for (std::string_view row : rows)
        width = std::max(width, row.size());
    MonoImage image(static_cast<int>(width), static_cast<int>(rows.size()));
    int y = 0;
    for (std::string_view row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x)
            image.set(static_cast<int>(x), y, row[x] != '.' && row[x] != ' ');
        ++y;
    }
    return image;
}

void FillRectangle(Bitmap& target, const RECT& rect, Pixel color, const RECT& clip)
{
    target.fill(Intersect(rect, DrawableArea(target, clip)), color);
}

void DrawHorizontalLine(Bitmap& target, int left, int right, int y, Pixel color, const RECT& clip)
{
    FillRectangle(target, RECT{left, y, right, y + 1}, color, clip);
}

void DrawVerticalLine(Bitmap& target, int x, int top, int bottom, Pixel color, const RECT& clip)
{
    FillRectangle(target, RECT{x, top, x + 1, bottom}, color, clip);
}

void DrawRectangleFrame(Bitmap& target, const RECT& rect, Pixel color, const RECT& clip)
{
    DrawBevel(target, rect, color, color, clip);
}

void DrawBevel(Bitmap& target, const RECT& rect, Pixel topLeft, Pixel bottomRight, const RECT& clip)
{
    if (IsEmpty(rect))
        return;
    // Top and left stop one pixel short so the far corners go to the other colour.
    DrawHorizontalLine(target, rect.left, rect.right - 1, rect.top, topLeft, clip);
    DrawVerticalLine(target, rect.left, rect.top, rect.bottom - 1, topLeft, clip);
    DrawHorizontalLine(target, rect.left, rect.right, rect.bottom - 1, bottomRight, clip);
    DrawVerticalLine(target, rect.right - 1, rect.top, rect.bottom, bottomRight, clip);
}

RECT DrawEdge(Bitmap& target, const RECT& rect, Edge edge, ColorScheme scheme, const RECT& clip)
{
    constexpr Ring kRaisedOuter{COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    constexpr Ring kRaisedInner{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    constexpr Ring kSunkenOuter{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    constexpr Ring kSunkenInner{COLOR_3DDKSHADOW, COLOR_3DLIGHT};
    constexpr Ring kButtonOuter{COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW};
    constexpr Ring kButtonInner{COLOR_3DLIGHT, COLOR_BTNSHADOW};
    constexpr Ring kPushedOuter{COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT};
    constexpr Ring kPushedInner{COLOR_BTNSHADOW, COLOR_3DLIGHT};

    auto single = [&](Ring ring) {
        DrawRing(target, rect, ring, scheme, clip);
        return Deflate(rect, 1);
    };
    auto twin = [&](Ring outer, Ring inner) {
        DrawRing(target, rect, outer, scheme, clip);
        DrawRing(target, Deflate(rect, 1), inner, scheme, clip);
        return Deflate(rect, 2);
    };

    switch (edge) {
    case Edge::RaisedOuter:
        return single(kRaisedOuter);
    case Edge::RaisedInner:
        return single(kRaisedInner);
    case Edge::SunkenOuter:
        return single(kSunkenOuter);
    case Edge::SunkenInner:
        return single(kSunkenInner);
    case Edge::Raised:
        return twin(kRaisedOuter, kRaisedInner);
    case Edge::Sunken:
        return twin(kSunkenOuter, kSunkenInner);
    case Edge::ButtonRaised:
        return twin(kButtonOuter, kButtonInner);
    case Edge::ButtonPushed:
        return twin(kPushedOuter, kPushedInner);
    }
    return rect;
}

RECT DrawPushButton(Bitmap& target, const RECT& rect, ButtonState state, ColorScheme scheme, const RECT& clip)
{
    RECT face = rect;
    switch (state) {
    case ButtonState::Normal:
        face = DrawEdge(target, rect, Edge::ButtonRaised, scheme, clip);
        break;
    case ButtonState::Pressed:
        face = DrawEdge(target, rect, Edge::ButtonPushed, scheme, clip);
        break;
    case ButtonState::Default:
        DrawRectangleFrame(target, rect, SchemePixel(scheme, COLOR_WINDOWFRAME), clip);
        face = DrawEdge(target, Deflate(rect, 1), Edge::ButtonRaised, scheme, clip);
        break;
    case ButtonState::DefaultPressed:
        DrawRectangleFrame(target, rect, SchemePixel(scheme, COLOR_WINDOWFRAME), clip);
        DrawRectangleFrame(target, Deflate(rect, 1), SchemePixel(scheme, COLOR_BTNSHADOW), clip);
        face = Deflate(rect, 2);
        break;
    }
    FillRectangle(target, face, SchemePixel(scheme, COLOR_BTNFACE), clip);
    const bool pressed = state == ButtonState::Pressed || state == ButtonState::DefaultPressed;
    return pressed ? Offset(face, 1, 1) : face;
}

void DrawMonoImage(Bitmap& target, int x, int y, const MonoImage& image, Pixel ink, const RECT& clip)
{
    const RECT area = Intersect(RECT{x, y, x + image.width(), y + image.height()}, DrawableArea(target, clip));
    for (LONG py = area.top; py < area.bottom; ++py) {
        Pixel* out = target.row(py);
        for (LONG px = area.left; px < area.right; ++px) {
            if (image.at(px - x, py - y))
                out[px] = ink;
        }
    }
}

void DrawDisabledMonoImage(Bitmap& target, int x, int y, const MonoImage& image, ColorScheme scheme,
                           const RECT& clip)
{
    DrawMonoImage(target, x + 1, y + 1, image, SchemePixel(scheme, COLOR_BTNHIGHLIGHT), clip);
    DrawMonoImage(target, x, y, image, SchemePixel(scheme, COLOR_BTNSHADOW), clip);
}

void DrawImage(Bitmap& target, int x, int y, const Bitmap& image, const RECT& clip)
{
    const RECT area = Intersect(RECT{x, y, x + image.width(), y + image.height()}, DrawableArea(target, clip));
    if (IsEmpty(area))
        return;
    target.copyFrom(image, Offset(area, -x, -y), area.left, area.top);
}

void DrawMaskedImage(Bitmap& target, int x, int y, const Bitmap& image, const MonoImage& mask,
                     const RECT& clip)
{
    const LONG width = std::min(image.width(), mask.width());
    const LONG height = std::min(image.height(), mask.height());
    const RECT area = Intersect(RECT{x, y, x + width, y + height}, DrawableArea(target, clip));
    for (LONG py = area.top; py < area.bottom; ++py) {
        Pixel* out = target.row(py);
        const Pixel* in = image.row(py - y);
        for (LONG px = area.left; px < area.right; ++px) {
            if (mask.at(px - x, py - y))
                out[px] = in[px - x];
        }
    }
}

} // namespace platform
