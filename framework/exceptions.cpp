#include "framework/exceptions.h"

#include <cstring>


IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CResourceException, CException)

namespace {

BOOL CopyMessage(LPCTSTR message, LPTSTR buffer, UINT size)
{
    if (buffer == nullptr || size == 0)
        return FALSE;
    std::strncpy(buffer, message, size - 1);
    buffer[size - 1] = '\0';
    return TRUE;
}

} // namespace

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0)
        *lpszError = '\0';
    return FALSE;
}

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

BOOL CResourceException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    return CopyMessage("A required resource was unavailable.", lpszError, nMaxError);
}

void AfxThrowResourceException() { throw new CResourceException; }
