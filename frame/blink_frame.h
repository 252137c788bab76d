// The main window of the Kelvaro program, in which the greeting blinks.
#pragma once

#include "framework/afxwin.h"

class CBlinkFrame : public CFrameWnd {
public:
    CBlinkFrame();

    CString m_strText;

protected:
    afx_msg void OnTimer(UINT nIDEvent);

    DECLARE_MESSAGE_MAP()
};
