#include "test_window.h"

#include "platform/api/window_api.h"
#include "platform/core/window_class.h"

namespace testing_support {

LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateTestWindow(const TestWindowSpec& want)
{
    WNDCLASSA wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = want.proc;
    wc.lpszClassName = want.className;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);  // a second test registering the same class keeps the first
    return CreateWindowExA(want.exStyle, want.className, "Kelvaro", want.style, want.rect.left, want.rect.top,
                           want.rect.right - want.rect.left, want.rect.bottom - want.rect.top, nullptr, nullptr,
                           nullptr, nullptr);
}

} // namespace testing_support
