// The message box: a modal window of the platform's own with an icon, the
// text and an OK button. Enter, Escape, Space, Alt+F4 and a click on OK
// dismiss it. Its loop keeps dispatching the thread's messages, timers
// included, and ends early on WM_QUIT, which it posts again for the caller.
#pragma once

#include "platform/api/types.h"

// The text and caption are bytes in the program's code page.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The same for Unicode text: what the framework reports in the user's language.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
