// The platform's side of a DC: which window it draws on, where its origin
// and clip are, and the drawing state a program may change.
#pragma once

#include <cstdint>
#include <map>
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

// The DCs handed out and not yet released, by handle. Handles count up and
// are never reused while the desktop lives.
class DeviceContextTable {
public:
    DeviceContext* find(HDC handle);
    HDC open(HWND window, DCKind kind, std::optional<RECT> paintClip);
    bool close(HDC handle);
    std::size_t openCount() const { return contexts_.size(); }

private:
    std::map<std::uintptr_t, DeviceContext> contexts_;
    std::uintptr_t next_ = 0x20001;
};

} // namespace platform
