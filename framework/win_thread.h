// CWinThread: a thread with a message loop and a main window.
#pragma once

#include <unordered_map>
#include <vector>

#include "framework/cmd_target.h"

class CWnd;
class CException;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread() = default;

    CWnd* m_pMainWnd = nullptr;  // not owned: the window deletes itself
    MSG m_msgCur{};              // the message being handled, WM_QUIT at the end

    virtual BOOL InitInstance();
    // Retrieves and dispatches messages until WM_QUIT; returns ExitInstance().
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The quit message's code.
    virtual int ExitInstance();
    // What a window procedure does with a framework exception it caught:
    // report it to the user and carry on with the loop.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    // The framework's record of this thread's windows.
    struct WindowState {
        std::unordered_map<HWND, CWnd*> permanent;  // which object belongs to which window
        // The object whose window is being created: its first messages come
        // before CreateWindowEx has returned the handle.
        CWnd* creating = nullptr;
        std::vector<MSG> handling;  // the messages being handled, innermost last, for CWnd::Default
    };
    WindowState& windowState() { return windowState_; }

private:
    WindowState windowState_;
    // A failure that repeats on every tick would otherwise stack one report
    // on top of the other, each with its own modal loop, until the stack
    // gives out: while one is on screen, the rest are dropped.
    bool reportShowing_ = false;
};

CWinThread* AfxGetThread();
void AfxPostQuitMessage(int nExitCode);
