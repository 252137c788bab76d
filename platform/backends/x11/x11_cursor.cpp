#include "platform/backends/x11/x11_cursor.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

#include "platform/backends/x11/x11_cursor_library.h"

namespace platform::x11 {

namespace {

constexpr const char* kArrow[] = {"default", "left_ptr"};
constexpr const char* kWait[] = {"wait", "watch"};
constexpr const char* kSizeNS[] = {"ns-resize", "size_ver", "sb_v_double_arrow", "v_double_arrow", "double_arrow"};
constexpr const char* kSizeWE[] = {"ew-resize", "size_hor", "sb_h_double_arrow", "h_double_arrow"};
// "\" and "/": the older names call them the forward and backward diagonals.
constexpr const char* kSizeNWSE[] = {"nwse-resize", "size_fdiag", "bd_double_arrow", "top_left_corner"};
constexpr const char* kSizeNESW[] = {"nesw-resize", "size_bdiag", "fd_double_arrow", "top_right_corner"};
constexpr const char* kSizeAll[] = {"move", "all-scroll", "size_all", "fleur"};

// libXcursor's search path, where XCURSOR_PATH does not name one.
constexpr std::string_view kDefaultPath =
    "~/.local/share/icons:~/.icons:/usr/share/icons:/usr/share/pixmaps:/usr/X11R6/lib/X11/icons";

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

const char* NameInTheme(std::span<const char* const> names, std::string_view theme, std::string_view path,
                        std::string_view home)
{
    // A theme name is one directory, never a way out of the search path.
    if (theme.empty() || theme.find('/') != std::string_view::npos || theme == "." || theme == "..")
        return nullptr;
    for (const char* name : names) {
        std::string_view rest = path;
        while (true) {
            const std::size_t colon = rest.find(':');
            std::string dir(rest.substr(0, colon));
            if (!dir.empty() && dir.front() == '~')
                dir = std::string(home) + dir.substr(1);
            if (!dir.empty()) {
                const std::string file = dir + "/" + std::string(theme) + "/cursors/" + name;
                if (access(file.c_str(), R_OK) == 0)
                    return name;
            }
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    return nullptr;
}

std::span<const char* const> CursorNames(CursorShape shape)
{
    switch (shape) {
    case CursorShape::Arrow:
        return kArrow;
    case CursorShape::Wait:
        return kWait;
    case CursorShape::SizeNS:
        return kSizeNS;
    case CursorShape::SizeWE:
        return kSizeWE;
    case CursorShape::SizeNWSE:
        return kSizeNWSE;
    case CursorShape::SizeNESW:
        return kSizeNESW;
    case CursorShape::SizeAll:
        return kSizeAll;
    }
    return kArrow;
}

CursorTheme::~CursorTheme() { stop(); }

void CursorTheme::stop()
{
    release();
    connection_ = nullptr;
}

void CursorTheme::start(xcb_connection_t* connection, xcb_screen_t* screen, ScaleFactor scale,
                        const DesktopResources& resources)
{
    connection_ = connection;
    screen_ = screen;
    scale_ = scale;
    resources_ = resources;
    themeName_ = Set("XCURSOR_THEME") ? std::getenv("XCURSOR_THEME") : resources.cursorTheme.value_or("");
    // Where nothing names a size, libxcb-cursor takes one from Xft.dpi, and
    // failing that from the screen's size; a desktop scaled by its settings
    // manager alone would get pointers of its unscaled size. There the size
    // is the usual 24 at the scale, passed the one way the library takes it.
    const bool sized = Set("XCURSOR_SIZE") || resources.cursorSize || resources.xftDpi;
    lentSize_.clear();
    if (!sized && scale_ != ScaleFactor(1))
        lentSize_ = std::to_string(kBaseSize * scale_.quarters() / ScaleFactor::kSteps);
}

bool CursorTheme::setScale(ScaleFactor scale)
{
    if (connection_ == nullptr || scale == scale_)
        return false;
    release();
    start(connection_, screen_, scale, resources_);
    return true;
}

void CursorTheme::release()
{
    if (connection_ != nullptr && !xcb_connection_has_error(connection_)) {
        // A window keeps a freed cursor for as long as it shows it.
        for (std::size_t i = 0; i < kShapes; ++i)
            if (loaded_[i] != XCB_CURSOR_NONE)
                xcb_free_cursor(connection_, loaded_[i]);
    }
    loaded_.fill(XCB_CURSOR_NONE);
    tried_.fill(false);
}

xcb_cursor_t CursorTheme::cursor(CursorShape shape)
{
    const auto index = static_cast<std::size_t>(shape);
    if (connection_ == nullptr || tried_[index])
        return loaded_[index];
    // Each shape is loaded once, when first shown: a theme's files are read
    // only for the shapes a user meets, and the library is open only then.
    tried_[index] = true;
    const std::unique_ptr<CursorLibrary> library = CursorLibrary::Open();
    if (!library)
        return XCB_CURSOR_NONE;
    if (!lentSize_.empty())
        setenv("XCURSOR_SIZE", lentSize_.c_str(), 1);
    xcb_cursor_context_t* context = nullptr;
    if (library->contextNew(connection_, screen_, &context) < 0)
        context = nullptr;
    if (!lentSize_.empty())
        unsetenv("XCURSOR_SIZE");
    if (context == nullptr)
        return XCB_CURSOR_NONE;
    const char* path = std::getenv("XCURSOR_PATH");
    const char* home = std::getenv("HOME");
    if (const char* own = NameInTheme(CursorNames(shape), themeName_, path && *path ? path : kDefaultPath,
                                      home ? home : ""))
        loaded_[index] = library->loadCursor(context, own);
    for (const char* name : CursorNames(shape)) {
        if (loaded_[index] != XCB_CURSOR_NONE)
            break;
        loaded_[index] = library->loadCursor(context, name);
    }
    library->contextFree(context);
    return loaded_[index];
}

void CursorTheme::apply(xcb_window_t window, CursorShape shape)
{
    if (connection_ == nullptr || xcb_connection_has_error(connection_))
        return;
    const xcb_cursor_t chosen = cursor(shape);
    if (chosen == XCB_CURSOR_NONE)
        return;
    xcb_change_window_attributes(connection_, window, XCB_CW_CURSOR, &chosen);
}

bool CursorTheme::setResources(const DesktopResources& resources)
{
    if (connection_ == nullptr || resources == resources_)
        return false;
    release();
    start(connection_, screen_, scale_, resources);
    return true;
}

} // namespace platform::x11
