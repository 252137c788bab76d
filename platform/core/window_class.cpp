#include "platform/core/window_class.h"

#include <strings.h>

#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"

namespace platform {

const WindowClass* WindowClassTable::find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const WindowClass& c : classes_) {
        if (strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    }
    return nullptr;
}

WORD WindowClassTable::add(const WNDCLASSA& description)
{
    if (description.lpszClassName == nullptr || *description.lpszClassName == '\0' ||
        description.lpfnWndProc == nullptr || find(description.lpszClassName) != nullptr)
        return 0;
    WindowClass& c = classes_.emplace_back();
    c.name = description.lpszClassName;
    c.attributes = description;
    // The strings are the table's own, not the caller's.
    c.attributes.lpszClassName = c.name.c_str();
    c.attributes.lpszMenuName = nullptr;
    c.atom = nextAtom_++;
    return c.atom;
}

bool WindowClassTable::remove(const char* name)
{
    if (name == nullptr)
        return false;
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        if (strcasecmp(it->name.c_str(), name) == 0) {
            classes_.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace platform

WORD RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || !platform::Desktop::exists())
        return 0;
    return platform::Desktop::get().classes().add(*wndClass);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    return platform::Desktop::exists() && platform::Desktop::get().classes().remove(className);
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wndClass)
{
    const platform::WindowClass* c =
        platform::Desktop::exists() ? platform::Desktop::get().classes().find(className) : nullptr;
    if (c == nullptr || wndClass == nullptr)
        return FALSE;
    *wndClass = c->attributes;
    return TRUE;
}

// Stock icons are their resource numbers; the platform draws them.
HICON LoadIconA(HINSTANCE, UINT_PTR resource)
{
    if (resource != IDI_APPLICATION && resource != IDI_HAND)
        return nullptr;
    return reinterpret_cast<HICON>(resource);
}
