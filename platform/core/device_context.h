// The platform's side of a DC: which window it draws on, where its origin
// and clip are, and the drawing state a program may change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/text_run_cache.h"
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
    const BitmapFont* font = &SystemFont();
};

// Where a DC draws, worked out at each call from its window's state now, so
// a DC kept across a resize or a minimise draws where the window is.
struct DrawTarget {
    Window* window = nullptr;
    POINT origin{};  // logical (0, 0) in window coordinates
    RECT clip{};     // window coordinates; empty draws nothing
};

std::optional<DrawTarget> TargetOf(const DeviceContext& dc);

// The DC behind a handle on the running desktop; null for anything else.
DeviceContext* FindDeviceContext(HDC handle);

// Draws with the gfx primitives through a DC, as the platform's own windows
// paint what GDI has no call for (icons, push buttons, edges): `draw` gets
// the window's pixels, the DC's origin (its logical (0, 0) in window
// coordinates) and its clip, and the clip becomes damage. False for a DC
// that draws nowhere.
bool DrawThrough(HDC dc, const std::function<void(Bitmap& pixels, POINT origin, const RECT& clip)>& draw);

// Where GetDC and GetWindowDC get their DCs. In a program the desktop's
// table is the one source; a test can put another in front of it to make
// the paths that cope with a refused DC run.
class DeviceContextSource {
public:
    virtual ~DeviceContextSource() = default;
    // A DC on the live window `window`, or null when none can be had.
    virtual HDC acquire(HWND window, DCKind kind) = 0;
};

// The DCs handed out and not yet released, by handle. Handles count up and
// are never reused while the desktop lives.
class DeviceContextTable final : public DeviceContextSource {
public:
    HDC acquire(HWND window, DCKind kind) override { return open(window, kind, std::nullopt); }
    DeviceContext* find(HDC handle);
    HDC open(HWND window, DCKind kind, std::optional<RECT> paintClip);
    bool close(HDC handle);
    std::size_t openCount() const { return contexts_.size(); }
    // The last opaque text runs drawn through any of the DCs, to copy when
    // one is drawn again.
    TextRunCache& textRuns() { return textRuns_; }

private:
    std::map<std::uintptr_t, DeviceContext> contexts_;
    // The node of the last DC closed, kept for the next one: a DC taken and
    // given back every tick then costs no allocation.
    std::map<std::uintptr_t, DeviceContext>::node_type spare_;
    std::uintptr_t next_ = 0x20001;
    TextRunCache textRuns_;
};

} // namespace platform
