#include "framework/afx_message_box.h"

#include <cstring>

#include "framework/afx_strings.h"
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

// The framework's messages are its own strings, in the user's language and
// in UTF-8, so they go to the box as Unicode.
int CException::ReportError(UINT nType, UINT) const
{
    char message[256];
    if (!GetErrorMessage(message, sizeof message) || message[0] == '\0') {
        std::strncpy(message, AfxFrameworkText("An unsupported operation was attempted."), sizeof message - 1);
        message[sizeof message - 1] = '\0';
    }
    CWinApp* app = AfxGetApp();
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->GetSafeHwnd() : nullptr;
    const std::wstring caption = AfxWideFromAnsi(app ? app->m_pszAppName : nullptr);
    return ::MessageBoxW(owner, AfxWideFromUtf8(message).c_str(), app ? caption.c_str() : nullptr, nType);
}
