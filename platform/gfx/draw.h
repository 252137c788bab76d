// Drawing primitives for the platform's own chrome: lines, outlines, the
// classic 3-D edges, push buttons and small images. Each call draws into a
// Bitmap clipped to `clip` and to the bitmap itself, so callers can hand in
// any rectangle without checking it first. Rectangles are right- and
// bottom-exclusive; a line from `left` to `right` leaves out `right`.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/types.h"

namespace platform {

// A 1-bit image: each pixel is on or off. Caption-button glyphs and icon
// masks are written as rows of text so the pixel art reads in the source.
class MonoImage {
public:
    MonoImage() = default;
    MonoImage(int width, int height);  // every pixel off

    // One string a row, one character a pixel: '.' and ' ' are off, anything
    // else is on. Shorter rows are padded with off pixels.
    static MonoImage FromRows(std::initializer_list<std::string_view> rows);

    int width() const { return width_; }
    int height() const { return height_; }
    bool at(int x, int y) const { return bits_[static_cast<std::size_t>(y) * width_ + x] != 0; }
    void set(int x, int y, bool on) { bits_[static_cast<std::size_t>(y) * width_ + x] = on ? 1 : 0; }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
};

void FillRectangle(Bitmap& target, const RECT& rect, Pixel color, const RECT& clip);
// The pixels (left..right-1, y).
void DrawHorizontalLine(Bitmap& target, int left, int right, int y, Pixel color, const RECT& clip);
// The pixels (x, top..bottom-1).
void DrawVerticalLine(Bitmap& target, int x, int top, int bottom, Pixel color, const RECT& clip);
// A 1 px outline along the inside of `rect`.
void DrawRectangleFrame(Bitmap& target, const RECT& rect, Pixel color, const RECT& clip);

// One 1 px ring of a 3-D border along the inside of `rect`: the top and left
// sides in `topLeft`, the bottom and right sides in `bottomRight`. The
// top-right and bottom-left corner pixels take the bottom-right colour, as
// the classic look has them.
void DrawBevel(Bitmap& target, const RECT& rect, Pixel topLeft, Pixel bottomRight, const RECT& clip);

// The classic edges, in the colours of a system colour scheme.
enum class Edge {
    RaisedOuter,   // 3DLIGHT above and left, 3DDKSHADOW below and right
    RaisedInner,   // 3DHIGHLIGHT / 3DSHADOW
    SunkenOuter,   // 3DSHADOW / 3DHIGHLIGHT
    SunkenInner,   // 3DDKSHADOW / 3DLIGHT
    Raised,        // RaisedOuter around RaisedInner: window frames
    Sunken,        // SunkenOuter around SunkenInner: the client edge
    ButtonRaised,  // push buttons: 3DHIGHLIGHT / 3DDKSHADOW around 3DLIGHT / 3DSHADOW
    ButtonPushed,  // a pressed push button: 3DDKSHADOW / 3DHIGHLIGHT around 3DSHADOW / 3DLIGHT
};

// Draws `edge` along the inside of `rect` and returns the rectangle it
// encloses (1 px in for a single ring, 2 px for a double one).
RECT DrawEdge(Bitmap& target, const RECT& rect, Edge edge, ColorScheme scheme, const RECT& clip);

enum class ButtonState {
    Normal,
    Pressed,
    Default,         // the button Enter presses: a black outline around the normal look
    DefaultPressed,  // pressed while default: flat, black outline and a shadow line
};

// A push button in COLOR_BTNFACE: its edge and face. Returns the rectangle
// for its content, already moved 1 px right and down when pressed so a
// caller that centres a glyph in it gets the classic pressed shift for free.
RECT DrawPushButton(Bitmap& target, const RECT& rect, ButtonState state, ColorScheme scheme, const RECT& clip);

// Sets the on pixels of `image`, its top-left at (x, y), to `ink`.
void DrawMonoImage(Bitmap& target, int x, int y, const MonoImage& image, Pixel ink, const RECT& clip);
// A glyph greyed out the classic way: a highlight copy 1 px down and right,
// the shadow colour on top.
void DrawDisabledMonoImage(Bitmap& target, int x, int y, const MonoImage& image, ColorScheme scheme,
                           const RECT& clip);
// Copies all of `image` to (x, y).
void DrawImage(Bitmap& target, int x, int y, const Bitmap& image, const RECT& clip);
// Copies the pixels of `image` whose `mask` pixel is on; `mask` is as large
// as `image`, or the pixels it does not cover are left out.
void DrawMaskedImage(Bitmap& target, int x, int y, const Bitmap& image, const MonoImage& mask,
                     const RECT& clip);

} // namespace platform
