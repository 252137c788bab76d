#include "framework/afx_message_box.h"

#include <cstring>

#include "framework/exceptions.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/api/message_box_api.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    CWinApp* app = AfxGetApp();
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->GetSafeHwnd() : nullptr;
    return ::MessageBoxA(owner, lpszText, app ? app->m_pszAppName : nullptr, nType);
}

int CException::ReportError(UINT nType, UINT) const
{
    char message[256];
    if (!GetErrorMessage(message, sizeof message))
        std::strcpy(message, "An unsupported operation was attempted.");
    return AfxMessageBox(message, nType);
}
