#include "framework/exceptions.h"

#include <cstring>

#include "framework/afx_strings.h"


IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CResourceException, CException)

namespace {

BOOL CopyMessage(LPCTSTR message, LPTSTR buffer, UINT size)
{
    if (buffer == nullptr || size == 0)
        return FALSE;
    std::strncpy(buffer, message, size - 1);
    buffer[size - 1] = '\0';
    // The framework's messages are UTF-8: a sequence cut at the end would
    // show as a stray box, so it goes whole.
    if (std::strlen(message) > size - 1) {
        std::size_t lead = size - 1;
        while (lead > 0 && (static_cast<unsigned char>(buffer[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const unsigned first = static_cast<unsigned char>(buffer[lead - 1]);
            const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (size - lead < length)
                buffer[lead - 1] = '\0';
        }
    }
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
    return CopyMessage(AfxFrameworkText("A required resource was unavailable."), lpszError, nMaxError);
}

void AfxThrowResourceException() { throw new CResourceException; }
