#include "platform/core/window_class.h"

#include <list>
#include <strings.h>

#include "platform/api/window_styles.h"

namespace platform {
namespace {

// A list keeps each class at one address for the windows that point at it.
std::list<WindowClass>& Classes()
{
    static std::list<WindowClass> classes;
    return classes;
}

WORD g_nextAtom = 0xC000;

} // namespace

const WindowClass* FindWindowClass(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const WindowClass& c : Classes()) {
        if (strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    }
    return nullptr;
}

} // namespace platform

WORD RegisterClassA(const WNDCLASSA* wndClass)
{
    if (wndClass == nullptr || wndClass->lpszClassName == nullptr || *wndClass->lpszClassName == '\0' ||
        wndClass->lpfnWndProc == nullptr)
        return 0;
    if (platform::FindWindowClass(wndClass->lpszClassName) != nullptr)
        return 0;
    platform::WindowClass& c = platform::Classes().emplace_back();
    c.name = wndClass->lpszClassName;
    c.attributes = *wndClass;
    c.attributes.lpszClassName = c.name.c_str();
    c.attributes.lpszMenuName = nullptr;
    c.atom = platform::g_nextAtom++;
    return c.atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    if (className == nullptr)
        return FALSE;
    auto& classes = platform::Classes();
    for (auto it = classes.begin(); it != classes.end(); ++it) {
        if (strcasecmp(it->name.c_str(), className) == 0) {
            classes.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* wndClass)
{
    const platform::WindowClass* c = platform::FindWindowClass(className);
    if (c == nullptr || wndClass == nullptr)
        return FALSE;
    *wndClass = c->attributes;
    return TRUE;
}

// Stock icons and cursors are their resource numbers; the platform draws them.
HICON LoadIconA(HINSTANCE, UINT_PTR resource)
{
    if (resource != IDI_APPLICATION && resource != IDI_HAND)
        return nullptr;
    return reinterpret_cast<HICON>(resource);
}

HCURSOR LoadCursorA(HINSTANCE, UINT_PTR resource)
{
    if (resource != IDC_ARROW)
        return nullptr;
    return reinterpret_cast<HCURSOR>(resource);
}
