#include "platform/backends/x11/x11_cursor.h"

#include <cstring>

#include <xcb/xcb_cursor.h>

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

} // namespace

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

void CursorTheme::start(xcb_connection_t* connection, xcb_screen_t* screen)
{
    connection_ = connection;
    screen_ = screen;
    if (xcb_cursor_context_new(connection_, screen_, &context_) < 0)
        context_ = nullptr;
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
    if (context_ != nullptr)
        xcb_cursor_context_free(context_);
    context_ = nullptr;
}

xcb_cursor_t CursorTheme::cursor(CursorShape shape)
{
    const auto index = static_cast<std::size_t>(shape);
    if (context_ == nullptr || tried_[index])
        return loaded_[index];
    // Each shape is loaded once, when first shown: a theme's files are read
    // only for the shapes a user meets.
    tried_[index] = true;
    for (const char* name : CursorNames(shape)) {
        const xcb_cursor_t found = xcb_cursor_load_cursor(context_, name);
        if (found != XCB_CURSOR_NONE) {
            loaded_[index] = found;
            break;
        }
    }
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

bool CursorTheme::notice(const xcb_generic_event_t& event, xcb_window_t root)
{
    if (connection_ == nullptr || (event.response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return false;
    xcb_property_notify_event_t property;
    std::memcpy(&property, &event, sizeof property);
    if (property.window != root || property.atom != XCB_ATOM_RESOURCE_MANAGER)
        return false;
    release();
    start(connection_, screen_);
    return true;
}

} // namespace platform::x11
