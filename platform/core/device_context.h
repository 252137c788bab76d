// The platform's side of a DC: which window it draws on, where its origin
// and clip are, and the drawing state a program may change.
#pragma once

#include <optional>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/api/types.h"

namespace platform {

struct Window;

enum class DCKind { Client, Window, Paint };

struct DeviceContext {
    HDC handle = nullptr;
    HWND window = nullptr;
    DCKind kind = DCKind::Client;
    std::optional<RECT> paintClip;  // a paint DC draws only in the update rectangle (client coordinates)

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int backgroundMode = 2;  // OPAQUE
    UINT textAlign = 0;      // TA_TOP | TA_LEFT
    POINT currentPosition{};
    const BitmapFont* font = &SystemFont();
};

// Where a DC draws, worked out at each call from its window's state now, so
// a DC kept across a resize or a minimise draws where the window is.
struct DrawTarget {
    Window* window = nullptr;
    POINT origin{};  // logical (0, 0) in window coordinates
    RECT clip{};     // window coordinates; empty draws nothing
};

DeviceContext* FindDC(HDC handle);
std::optional<DrawTarget> TargetOf(const DeviceContext& dc);
HDC OpenDC(HWND window, DCKind kind, std::optional<RECT> paintClip);
bool CloseDC(HDC handle);
// How many DCs are handed out and not yet released.
std::size_t OpenDCCount();
// The colour a brush paints with; none for a handle that is not a brush.
std::optional<Pixel> BrushPixel(HBRUSH brush);

} // namespace platform
