// LoadCursor and SetCursor: the pointer shape a window shows. The desktop
// remembers the shape each surface was last given, so a program that sets
// the same cursor at every pointer motion, as WM_SETCURSOR makes it do,
// costs the display nothing.
#include "platform/core/cursor.h"

#include "platform/api/class_api.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"

namespace platform {

std::optional<CursorShape> ShapeOfCursor(HCURSOR cursor)
{
    switch (reinterpret_cast<UINT_PTR>(cursor)) {
    case IDC_ARROW:
        return CursorShape::Arrow;
    case IDC_WAIT:
        return CursorShape::Wait;
    case IDC_SIZENS:
        return CursorShape::SizeNS;
    case IDC_SIZEWE:
        return CursorShape::SizeWE;
    case IDC_SIZENWSE:
        return CursorShape::SizeNWSE;
    case IDC_SIZENESW:
        return CursorShape::SizeNESW;
    case IDC_SIZEALL:
        return CursorShape::SizeAll;
    default:
        return std::nullopt;
    }
}

} // namespace platform

HCURSOR LoadCursorA(HINSTANCE, UINT_PTR resource)
{
    HCURSOR cursor = reinterpret_cast<HCURSOR>(resource);
    return platform::ShapeOfCursor(cursor) ? cursor : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    using namespace platform;
    if (!Desktop::exists())
        return nullptr;
    Desktop& desktop = Desktop::get();
    const HCURSOR previous = desktop.cursor();
    const std::optional<CursorShape> shape = ShapeOfCursor(cursor);
    if (!shape)
        return previous;
    desktop.setCursorHandle(cursor);
    Window* window = desktop.find(desktop.pointerWindow());
    if (window != nullptr && window->surface() != kNoSurface && window->surfaceCursor() != *shape) {
        window->setSurfaceCursor(*shape);
        desktop.backend().setCursor(window->surface(), *shape);
    }
    return previous;
}

HCURSOR GetCursor()
{
    return platform::Desktop::exists() ? platform::Desktop::get().cursor() : nullptr;
}
