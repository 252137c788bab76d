// The framework's exceptions. They are thrown as pointers and deleted by the
// handler that catches them, so one can be reported after its stack is gone.
#pragma once

#include "framework/runtime_class.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)

public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}

    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    // Shows the error in a message box; returns the box's result.
    virtual int ReportError(UINT nType = 0, UINT nMessageID = 0) const;
    void Delete();

    BOOL m_bAutoDelete;
};

class CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)

public:
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

[[noreturn]] void AfxThrowResourceException();
