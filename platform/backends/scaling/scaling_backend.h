// DPI virtualisation: a Backend over any other that shows a 96-DPI world on
// a desktop scaled by S (in quarter steps), as a current desktop runs a
// program that knows nothing of DPI. Everything above it keeps logical
// pixels; positions and sizes going down are multiplied by S and those
// coming back divided. At a whole S each logical pixel is shown as an S x S
// block; at a fractional S the blocks of the next whole scale are reduced
// to S by area. When the desktop's scale changes, windows keep their
// logical geometry and are shown again at the new scale. At S = 1 it passes
// pixels straight through.
//
// It also moves the origin: the display's coordinates have (0, 0) at the
// top-left of its whole screen, the original platform's at the top-left
// of the primary monitor, so everything above sees the display shifted by
// the primary monitor's corner (a monitor left of it has negative x). The
// shift lives here, beside the scale, because this is the one place every
// coordinate crosses between the core and a display, whichever display it
// is: positions going down are scaled and then shifted, those coming back
// shifted and then divided, so the primary's corner is exactly (0, 0) at
// any scale. The display below keeps the server's own coordinates, which
// its manager and other clients speak.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/backends/backend.h"
#include "platform/gfx/pixel_memory.h"

namespace platform {

class ScalingBackend final : public Backend {
public:
    explicit ScalingBackend(std::unique_ptr<Backend> display);

    // The factor in use now, and the backend below.
    ScaleFactor scale() const { return scale_; }
    Backend& display() { return *display_; }
    // Where the copies at the scale get their pixels; a test may limit it.
    PixelMemory& pixelMemory() { return pixelMemory_; }

    Instant now() const override { return display_->now(); }
    RECT screenRect() const override;
    RECT workArea() const override;
    MonitorList monitors() const override;
    // What is above sees an unscaled desktop.
    ScaleFactor desktopScale() const override { return 1; }
    ColorScheme colorScheme() const override { return display_->colorScheme(); }

    SurfaceId createSurface(const SurfaceInfo& info) override;
    void destroySurface(SurfaceId id) override;
    void setTitle(SurfaceId id, const std::string& title) override { display_->setTitle(id, title); }
    void setGeometry(SurfaceId id, const RECT& outer) override;
    void setState(SurfaceId id, SurfaceState state, bool activate) override;
    void setMinimumSize(SurfaceId id, SIZE minimum) override;
    void setIcon(SurfaceId id, std::span<const std::uint32_t> icon) override;
    // The display draws the pointer at its own size for the scale.
    void setCursor(SurfaceId id, CursorShape shape) override { display_->setCursor(id, shape); }
    bool present(SurfaceId id, const Bitmap& pixels, const RECT& damage) override;
    bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button) override;
    bool startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition) override;
    void warpPointer(POINT screenPosition) override;
    void cancelMoveResize(SurfaceId id) override { display_->cancelMoveResize(id); }
    void capturePointer(SurfaceId id, bool captured) override { display_->capturePointer(id, captured); }
    bool windowManagerPlacesWindows() const override { return display_->windowManagerPlacesWindows(); }
    bool reportsFocus() const override { return display_->reportsFocus(); }
    bool iconifiesSurfaces() const override { return display_->iconifiesSurfaces(); }
    void requestFocus(SurfaceId id) override { display_->requestFocus(id); }
    std::string accessibilityBusAddress() override { return display_->accessibilityBusAddress(); }
    RECT displayRect(SurfaceId id, const RECT& outer) const override;
    bool pollEvent(BackendEvent& event) override;
    using Backend::waitUntil;
    void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) override
    {
        display_->waitUntil(deadline, watched);
    }

private:
    struct Surface {
        SIZE minimumSize{};                // logical
        std::span<const std::uint32_t> icon;  // as given, before enlarging
        std::vector<std::uint32_t> enlargedIcon;  // what the display shows, at a scale above 1
        RECT logical{};                    // where the layer above has it
        RECT physical{};                   // what was asked for or reported for it, from the primary's corner
        SurfaceState state = SurfaceState::Hidden;
        Bitmap scaled;                     // the window's pixels at the scale, kept current by damage
        bool stale = true;                 // `scaled` must be drawn whole at the next present
    };

    // The physical rectangle for a logical one. A rectangle that came from
    // the display goes back as exactly what the display said, so a window
    // the manager placed at an odd pixel, or sized to a work area that is no
    // multiple of S, is never nudged by a round trip.
    RECT physicalFor(const Surface* surface, const RECT& logical) const;
    // Turns an event from the display into logical pixels, in place.
    void toLogical(BackendEvent& event);
    bool takePending(BackendEvent& event);
    // Takes up a scale the display now reports.
    void followScale();
    // Takes up where the primary monitor now is: every surface stays where
    // it is on the display, so its logical rectangle moves, and the layer
    // above hears of it before the change itself. Returns how far the
    // logical coordinates moved.
    POINT followOrigin();
    // Between the display's coordinates and those relative to the primary
    // monitor's corner, in display pixels, which is what `physical` means
    // below.
    RECT fromDisplay(const RECT& rect) const;
    RECT toDisplay(const RECT& rect) const;
    POINT fromDisplay(POINT point) const;
    POINT toDisplay(POINT point) const;
    // Hands the surface's icon to the display, enlarged for the scale.
    void showIcon(SurfaceId id, Surface& surface);

    std::unique_ptr<Backend> display_;
    PixelMemory pixelMemory_;
    ScaleFactor scale_;
    // The primary monitor's top-left, in the display's coordinates.
    POINT origin_{};
    std::unordered_map<SurfaceId, Surface> surfaces_;
    std::deque<BackendEvent> pending_;
    // The last pointer position and the last press reported, in both
    // spaces, so a move handed to the window manager starts exactly where
    // the pointer is or was pressed.
    struct PointerSample {
        POINT logical;
        POINT physical;
    };
    std::optional<PointerSample> pointer_;
    std::optional<PointerSample> press_;
};

} // namespace platform
