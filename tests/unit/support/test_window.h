// A top-level window of a class of the test's own, like the program's frame:
// registered with `proc`, the window background, the arrow cursor and the
// redraw styles.
#pragma once

#include "platform/api/types.h"
#include "platform/api/window_styles.h"

namespace testing_support {

// The default procedure alone.
LRESULT DefaultProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

struct TestWindowSpec {
    const char* className = "TestWindow";
    WNDPROC proc = &DefaultProc;
    RECT rect{25, 25, 100, 100};
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = WS_EX_CLIENTEDGE;
};

// Registers the class if it is new and creates the window, hidden.
HWND CreateTestWindow(const TestWindowSpec& want = {});

} // namespace testing_support
