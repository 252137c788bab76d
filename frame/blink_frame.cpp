#include "frame/blink_frame.h"

BEGIN_MESSAGE_MAP(CBlinkFrame, CFrameWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CBlinkFrame::CBlinkFrame()
{
    Create(NULL, "Kelvaro", WS_OVERLAPPEDWINDOW, CRect(25, 25, 100, 100));
    SetTimer(1, 500, NULL);
    m_strText = "Hello World";
}

void CBlinkFrame::OnTimer(UINT /*nIDEvent*/)
{
    CClientDC dc(this);
    dc.TextOut(0, 0, m_strText, m_strText.GetLength());
    if (m_strText == "Hello World")
        m_strText = "                     ";
    else
        m_strText = "Hello World";
}
