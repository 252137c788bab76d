#include "test_window.h"

#include "platform/window_api.h"
#include "platform/window_class.h"

namespace testing_support {

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateTestWindow(const TestWindowSpec& spec)
{
    WNDCLASSA wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = spec.proc;
    wc.lpszClassName = spec.className;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);  // a second test registering the same class keeps the first
    return CreateWindowExA(spec.exStyle, spec.className, "Kelvaro", spec.style, spec.rect.left, spec.rect.top,
                           spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top, nullptr, nullptr,
                           nullptr, nullptr);
}

} // namespace testing_support
