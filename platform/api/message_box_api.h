// The message box: a modal window of the platform's own with an icon, the
// text and an OK button. Enter, Escape, Space, Alt+F4 and a click on OK
// dismiss it. Its loop keeps dispatching the thread's messages, timers
// included, and ends early on WM_QUIT, which it posts again for the caller.
#pragma once

#include "platform/api/types.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
