// libxcb-cursor, loaded with dlopen only while a pointer shape is being
// read from the cursor theme and closed again at once. Linked, it and the
// four libraries it brings (xcb-render, xcb-render-util, xcb-image,
// xcb-util) would keep about 40 KiB of relocated pages dirty for the whole
// run, for the few moments in which a shape is first shown. The cursors it
// makes belong to the connection and outlive it.
#pragma once

#include <memory>

#include <xcb/xcb_cursor.h>

namespace platform::x11 {

class CursorLibrary {
public:
    // The library with its entry points; null when it or one of them is
    // missing, and the shapes then stay the server's.
    static std::unique_ptr<CursorLibrary> Open();
    ~CursorLibrary();
    CursorLibrary(const CursorLibrary&) = delete;
    CursorLibrary& operator=(const CursorLibrary&) = delete;

    decltype(&::xcb_cursor_context_new) contextNew = nullptr;
    decltype(&::xcb_cursor_load_cursor) loadCursor = nullptr;
    decltype(&::xcb_cursor_context_free) contextFree = nullptr;

private:
    CursorLibrary() = default;
    void* handle_ = nullptr;
};

} // namespace platform::x11
