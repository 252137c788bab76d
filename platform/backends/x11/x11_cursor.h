// Pointer shapes from the desktop's cursor theme, through libxcb-cursor
// (loaded only while a shape is read, x11_cursor_library.h):
// the theme and size the X resources name (Xcursor.theme, Xcursor.size;
// without a size, one that follows Xft.dpi or the desktop's scale), each
// shape by its name in the freedesktop cursor list and then by the older
// names themes also carry.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

#include "platform/backends/backend.h"
#include "platform/backends/scale_factor.h"
#include "platform/backends/x11/x11_resource_watch.h"

namespace platform::x11 {

// The names a shape is looked up by, best first.
std::span<const char* const> CursorNames(CursorShape shape);

// Of `names`, the first that `theme` has a file for in one of the cursor
// search directories (`path`, colon-separated, "~" for `home`); none when it
// has none of them. libxcb-cursor takes a name the theme lacks from another
// theme before it tries the next name, so a shape is asked for by a name the
// user's theme has, and the shapes on screen come from one theme.
const char* NameInTheme(std::span<const char* const> names, std::string_view theme, std::string_view path,
                        std::string_view home);

class CursorTheme {
public:
    CursorTheme() = default;
    ~CursorTheme();
    CursorTheme(const CursorTheme&) = delete;
    CursorTheme& operator=(const CursorTheme&) = delete;

    // `scale` is the desktop's: the pointer's size follows it where the
    // resources name no size. `resources` are the desktop's X resources,
    // as the display last read them.
    void start(xcb_connection_t* connection, xcb_screen_t* screen, ScaleFactor scale,
               const DesktopResources& resources);
    // Lets go of everything, before the connection closes.
    void stop();
    // Gives `window` the shape; a theme without it leaves the window's
    // cursor as it was.
    void apply(xcb_window_t window, CursorShape shape);
    // True when the X resources now name another theme or size (or
    // resolution): the theme is read again, and the windows must be given
    // their shapes again.
    bool setResources(const DesktopResources& resources);
    // The same for a new desktop scale.
    bool setScale(ScaleFactor scale);

private:
    static constexpr int kBaseSize = 24;  // the size cursor themes are drawn for at 96 DPI
    static constexpr std::size_t kShapes = static_cast<std::size_t>(CursorShape::SizeAll) + 1;

    xcb_cursor_t cursor(CursorShape shape);
    // Lets go of the theme; the cursors already on windows stay there.
    void release();

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::string themeName_;  // as the resources or XCURSOR_THEME name it
    DesktopResources resources_;
    // The size the library is told, where only the desktop's scale gives one.
    std::string lentSize_;
    ScaleFactor scale_;
    std::array<xcb_cursor_t, kShapes> loaded_{};
    std::array<bool, kShapes> tried_{};
};

} // namespace platform::x11
