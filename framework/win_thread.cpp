#include "framework/win_thread.h"

#include "framework/exceptions.h"
#include "platform/api/message_api.h"
#include "platform/api/paint_api.h"
#include "platform/api/process_api.h"
#include "platform/api/window_styles.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run()
{
    for (;;) {
        BOOL result = ::GetMessageA(&m_msgCur, nullptr, 0, 0);
        if (result == 0)
            break;
        if (result == -1) {
            platform::ReportError("the message queue failed");
            m_msgCur.wParam = 1;
            break;
        }
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageA(&m_msgCur);
        }
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    // A failure that repeats on every tick would otherwise stack one report
    // on top of the other, each with its own modal loop, until the stack
    // gives out. One report is on screen at a time; the rest are dropped.
    static bool reportShowing = false;
    if (!reportShowing) {
        reportShowing = true;
        e->ReportError(MB_ICONSTOP);
        reportShowing = false;
    }
    if (pMsg != nullptr) {
        if (pMsg->message == WM_CREATE)
            return -1;  // the window is not created
        if (pMsg->message == WM_PAINT)
            ::ValidateRect(pMsg->hwnd, nullptr);  // no endless repaint of what cannot paint
    }
    return 0;
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }
