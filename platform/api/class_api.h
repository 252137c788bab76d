// Window classes: the shared attributes of windows, registered by name.
#pragma once

#include "platform/api/types.h"

struct WNDCLASSA {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    LPCSTR lpszMenuName = nullptr;
    LPCSTR lpszClassName = nullptr;
};

// Returns a nonzero atom, or 0 when the name is missing or already taken.
WORD RegisterClassA(const WNDCLASSA* wndClass);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wndClass);
HICON LoadIconA(HINSTANCE instance, UINT_PTR resource);
// The stock cursors IDC_ARROW, IDC_WAIT, IDC_SIZENS, IDC_SIZEWE,
// IDC_SIZENWSE, IDC_SIZENESW and IDC_SIZEALL; null for anything else.
HCURSOR LoadCursorA(HINSTANCE instance, UINT_PTR resource);
// Shows `cursor` while the pointer is over the window it is over now, and
// returns the cursor shown before. Null hides nothing here: the window
// keeps the shape it had.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
