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
        if (!PreTranslateMessage(&m_msgCur))
            ::DispatchMessageA(&m_msgCur);
    }
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG*) { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    if (!reportShowing_) {
        // Cleared however the report ends, an exception from its loop included.
        struct Showing {
            bool& flag;
            explicit Showing(bool& f) : flag(f) { flag = true; }
            ~Showing() { flag = false; }
        } showing(reportShowing_);
        e->ReportError(MB_ICONSTOP);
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
