// The desktop's scale, from the settings desktops publish on the X server:
// the XSETTINGS value Gdk/WindowScalingFactor (whole) where a settings
// manager runs, else Xft.dpi in the root's RESOURCE_MANAGER over 96 DPI to
// the nearest quarter (120 is 1.25, 144 is 1.5; halves round up), else 1.
// Both are written by other clients, so a malformed or absurd value is
// reported once and gives scale 1.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

#include "platform/backends/scale_factor.h"
#include "platform/backends/x11/x11_resource_watch.h"

namespace platform::x11 {

// What one setting says, before it is judged.
struct ScaleSetting {
    enum class Kind { Absent, Number, Malformed };
    Kind kind = Kind::Absent;
    double number = 0;
    std::string text;  // for Malformed: what was there, for the warning
};

// Gdk/WindowScalingFactor in the bytes of an _XSETTINGS_SETTINGS property.
// Data that breaks the format anywhere is Malformed as a whole.
ScaleSetting ReadXSettingsScale(std::span<const std::uint8_t> property);
// Xft.dpi in the text of a RESOURCE_MANAGER property; the last line for it wins.
ScaleSetting ReadXftDpi(std::string_view resources);
// The same for the value of Xft.dpi as the resources give it, if they do.
ScaleSetting XftDpiSetting(const std::optional<std::string>& value);

struct DesktopScale {
    ScaleFactor factor;
    std::string warning;  // one line when a setting could not be used as it stood
};

// XSETTINGS over Xft.dpi, over 1; factors are capped at the largest scale.
DesktopScale ChooseDesktopScale(const ScaleSetting& xsettingsFactor, const ScaleSetting& xftDpi);

// Reads the settings on a connection and reads them again when an event
// says they may have changed. The root's StructureNotify mask, which the
// backend selects anyway, brings a settings manager's arrival; the manager's
// own window is watched for changes of its settings and for its end. The
// X resources' Xft.dpi comes from the one read of them (ResourceWatch).
//
// The first read goes in the steps its answers allow, so that start-up can
// send each step beside its other questions: ask (the settings' owner),
// hearOwner (the owner's settings, if there is an owner), finish.
class DesktopScaleWatcher {
public:
    // `selection` is _XSETTINGS_S<screen>, `settings` _XSETTINGS_SETTINGS.
    void ask(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t selection, xcb_atom_t settings);
    // Reads the owner's answer and asks for its settings; false when there
    // is no owner to ask, so finishing waits for nothing new.
    bool hearOwner();
    void finish(const DesktopResources& resources);
    // MANAGER, by which a new settings manager announces itself; known once
    // the atoms of after the map are.
    void setManagerAtom(xcb_atom_t manager) { manager_ = manager; }

    ScaleFactor scale() const { return scale_.factor; }
    // The settings manager's Net/ThemeName, empty without one; read with
    // the scale, from the same settings.
    const std::string& themeName() const { return themeName_; }
    // Marks the settings for reading again if `event` concerns them; a
    // notice another client sent does not.
    void notice(const xcb_generic_event_t& event);
    bool due() const { return due_; }
    // Reads the settings again if a notice marked them, and takes Xft.dpi
    // from `resources`.
    void refresh(const DesktopResources& resources);

private:
    void readSettings();
    void choose();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;  // _XSETTINGS_S<screen>
    xcb_atom_t settings_ = XCB_ATOM_NONE;   // _XSETTINGS_SETTINGS
    xcb_atom_t manager_ = XCB_ATOM_NONE;    // MANAGER
    xcb_window_t owner_ = XCB_WINDOW_NONE;  // the settings manager's window
    // The questions of a read under way.
    xcb_get_selection_owner_cookie_t ownerCookie_{};
    bool ownerAsked_ = false;
    xcb_get_window_attributes_cookie_t ownerAttributes_{};
    xcb_get_property_cookie_t ownerSettings_{};
    bool settingsAsked_ = false;
    bool due_ = false;
    ScaleSetting factor_;  // from XSETTINGS
    ScaleSetting dpi_;     // from the X resources
    DesktopScale scale_;
    std::string themeName_;
    std::string lastWarning_;  // each warning is printed once, not at every change
};

} // namespace platform::x11
