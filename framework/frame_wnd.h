// CFrameWnd: a top-level frame window. It owns its C++ object: once its
// window is destroyed the object deletes itself.
#pragma once

#include "framework/wnd.h"
#include "platform/api/window_styles.h"

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)

public:
    CFrameWnd() = default;

    // The rectangle that lets the system choose position and size.
    static const CRect rectDefault;

    // A null class name takes the framework's default frame class.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                        DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

protected:
    void PostNcDestroy() override;

    afx_msg void OnClose();
    afx_msg BOOL OnQueryEndSession();

    DECLARE_MESSAGE_MAP()
};

// The framework's default frame class: double-clicks, a full repaint on any
// change of size, the window colour behind, the arrow cursor, the default
// application icon.
LPCTSTR AfxFrameClassName();
