// The message loop's calls and the thread's timers.
#pragma once

#include "platform/api/types.h"

// Returns 0 for WM_QUIT, -1 for a bad argument, nonzero otherwise.
BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last);
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DispatchMessageA(const MSG* msg);
void PostQuitMessage(int exitCode);

DWORD GetMessagePos();

// Returns the timer's id, or 0 when the window is not a window. A new
// thread timer, and id 0 on a window, get a fresh id.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT_PTR id);
