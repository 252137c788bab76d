#include "framework/win_app.h"

#include "platform/api/process_api.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName != nullptr)
        appName_ = lpszAppName;
    else
        appName_ = platform::ProgramName().c_str();
    m_pszAppName = appName_;
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

// The program keeps no settings, so there is nothing to save on the way out.
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

CWinApp* AfxGetApp() { return g_app; }

CWinThread* AfxGetThread() { return g_app; }

CWnd* AfxGetMainWnd()
{
    CWinThread* thread = AfxGetThread();
    return thread ? thread->GetMainWnd() : nullptr;
}
