// The platform's side of a DC: which window it draws on, where its origin
// and clip are, and the drawing state a program may change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

// The DCs handed out and not yet released. A handle names a slot and the
// slot's generation, so finding one is an index and a compare, a released
// handle stays refused after its slot is used again, and a slot given back
// every tick costs no allocation.
class DeviceContextTable final : public DeviceContextSource {
public:
    HDC acquire(HWND window, DCKind kind) override { return open(window, kind, std::nullopt); }
    DeviceContext* find(HDC handle);
    // Null once every slot is taken.
    HDC open(HWND window, DCKind kind, std::optional<RECT> paintClip);
    bool close(HDC handle);
    std::size_t openCount() const { return open_; }
    // The last opaque text runs drawn through any of the DCs, to copy when
    // one is drawn again.
    TextRunCache& textRuns() { return textRuns_; }

    // Handles are odd numbers from 0x20001, one slot apart, below the
    // brushes' 0x300001; the generation sits above them.
    static constexpr std::uintptr_t kFirstHandle = 0x20001;
    static constexpr std::size_t kMaxSlots = (0x300001 - kFirstHandle) / 2;

private:
    struct Slot {
        std::uint32_t generation = 0;
        bool live = false;
        DeviceContext dc;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;  // released slots, the last released on top
    std::size_t open_ = 0;
    TextRunCache textRuns_;
};

} // namespace platform
