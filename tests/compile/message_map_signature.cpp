// Compiled twice by the tests: as it is, a handler of the right shape must
// compile; with WRONG_SIGNATURE, a handler that takes the wrong argument type
// must not.
#include "framework/afxwin.h"

class CProbeFrame : public CFrameWnd {
protected:
#ifdef WRONG_SIGNATURE
    afx_msg void OnTimer(const char* nIDEvent);
#else
    afx_msg void OnTimer(UINT nIDEvent);
#endif
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeFrame, CFrameWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()
