#include "app/blink_app.h"

#include "frame/blink_frame.h"

CBlinkApp theApp;

BOOL CBlinkApp::InitInstance()
{
    m_pMainWnd = new CBlinkFrame;
    m_pMainWnd->ShowWindow(m_nCmdShow);
    return TRUE;
}
