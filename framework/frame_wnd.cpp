#include "framework/frame_wnd.h"

#include <algorithm>
#include <cstdint>

#include "framework/win_app.h"
#include "platform/api/class_api.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

LPCTSTR AfxFrameClassName()
{
    return AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW),
                               reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1),
                               ::LoadIconA(nullptr, IDI_APPLICATION));
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext*)
{
    // Worked out wide, then clamped: the platform keeps windows in range anyway.
    auto extent = [](LONG from, LONG to) {
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(to) - from, 0, INT32_MAX));
    };
    int width = extent(rect.left, rect.right);
    int height = extent(rect.top, rect.bottom);
    if (rect.left == CW_USEDEFAULT)
        width = height = CW_USEDEFAULT;
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width, height,
                    pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxFrameClassName();
    // Frames have the sunken client edge of the newer shell.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

// Closing a frame asks nothing: there are no documents to save.
void CFrameWnd::OnClose() { DestroyWindow(); }

// Nor does the end of the session: with no documents, nothing is unsaved.
BOOL CFrameWnd::OnQueryEndSession() { return TRUE; }

void CFrameWnd::PostNcDestroy() { delete this; }
