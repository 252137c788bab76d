// CWinApp: the application. Its constructor registers the one object of it
// with the framework, which the process entry then finds and runs.
#pragma once

#include "framework/cstring.h"
#include "framework/win_thread.h"
#include "platform/api/window_styles.h"

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;  // the program's name when none is given
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;  // until the entry stores the start-up state

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int ExitInstance() override;

private:
    CString appName_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
