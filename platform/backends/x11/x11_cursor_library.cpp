/*
 * Resolves libxcb-cursor's entry points at run time into an object that owns the library handle,
 * so the function pointers hold only while that object lives.
 */
#include "platform/backends/x11/x11_cursor_library.h"

#include <dlfcn.h>

namespace platform::x11 {

std::unique_ptr<CursorLibrary> CursorLibrary::Open()
{
    // The run-time name Debian's libxcb-cursor0 ships.
    void* handle = dlopen("libxcb-cursor.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    std::unique_ptr<CursorLibrary> library(new CursorLibrary);
    // Stored before the lookups, so that the early return for a missing symbol closes the library
    // through the destructor.
    library->handle_ = handle;
    library->contextNew = reinterpret_cast<decltype(contextNew)>(dlsym(handle, "xcb_cursor_context_new"));
    library->loadCursor = reinterpret_cast<decltype(loadCursor)>(dlsym(handle, "xcb_cursor_load_cursor"));
    library->contextFree = reinterpret_cast<decltype(contextFree)>(dlsym(handle, "xcb_cursor_context_free"));
    if (!library->contextNew || !library->loadCursor || !library->contextFree)
        return nullptr;
    return library;
}

CursorLibrary::~CursorLibrary()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

} // namespace platform::x11
