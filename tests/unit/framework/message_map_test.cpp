// Message maps: a derived class's entry wins over its base's, a base's
// entries still reach a derived window, and what no map handles goes to
// the default procedure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/afxwin.h"
#include "headless_session.h"
#include "platform/api/message_api.h"

using namespace testing_support;

namespace {

std::vector<std::string> g_calls;

class CBaseProbe : public CFrameWnd {
public:
    CBaseProbe() { Create(NULL, "probe", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100)); }

protected:
    afx_msg void OnTimer(UINT nIDEvent)
    {
        g_calls.push_back(nIDEvent == 3 ? "base timer 3" : "base timer");
    }
    afx_msg void OnSize(UINT, int cx, int cy)
    {
        if (cx == 88 && cy == 66)
            g_calls.push_back("base size 88x66");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseProbe, CFrameWnd)
    ON_WM_TIMER()
    ON_WM_SIZE()
END_MESSAGE_MAP()

class CDerivedProbe : public CBaseProbe {
protected:
    afx_msg void OnTimer(UINT) { g_calls.push_back("derived timer"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedProbe, CBaseProbe)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(MessageMapTest, EntriesChainFromDerivedToBaseToDefault)
{
    HeadlessSession session;
    g_calls.clear();
    CBaseProbe* base = new CBaseProbe;
    CDerivedProbe* derived = new CDerivedProbe;

    SendMessageA(base->m_hWnd, WM_TIMER, 3, 0);
    SendMessageA(derived->m_hWnd, WM_TIMER, 3, 0);
    // WM_SIZE is only in the base's map, and cracks its parameters.
    SendMessageA(derived->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(88, 66));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"base timer 3", "derived timer", "base size 88x66"}));

    // WM_SETTEXT is in no map: the default procedure sets the title.
    SendMessageA(derived->m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed"));
    CString title;
    derived->GetWindowText(title);
    EXPECT_TRUE(title == "renamed");

    // WM_CLOSE comes from CFrameWnd's map: the window goes and the object with it.
    HWND hwnd = derived->m_hWnd;
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    base->DestroyWindow();
}

} // namespace
