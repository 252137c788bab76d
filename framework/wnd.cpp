#include "framework/wnd.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/exceptions.h"
#include "framework/win_app.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "platform/api/paint_api.h"
#include "platform/api/class_api.h"
#include "platform/api/window_styles.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_ENDSESSION()
END_MESSAGE_MAP()

namespace {

// The thread's record of its windows; none without an application object,
// and then no window is the framework's.
CWinThread::WindowState* State()
{
    CWinThread* thread = AfxGetThread();
    return thread != nullptr ? &thread->windowState() : nullptr;
}

// The message being handled, for Default(), for as long as its handler runs,
// an exception included.
class Handling {
public:
    Handling(CWinThread::WindowState& state, const MSG& msg) : state_(state) { state_.handling.push_back(msg); }
    ~Handling() { state_.handling.pop_back(); }
    Handling(const Handling&) = delete;
    Handling& operator=(const Handling&) = delete;

private:
    CWinThread::WindowState& state_;
};

} // namespace

CWnd::~CWnd()
{
    if (m_hWnd != nullptr) {
        HWND hWnd = Detach();
        ::DestroyWindow(hWnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    CWinThread::WindowState* state = State();
    if (state == nullptr)
        return nullptr;
    auto it = state->permanent.find(hWnd);
    return it == state->permanent.end() ? nullptr : it->second;
}

BOOL CWnd::Attach(HWND hWnd)
{
    CWinThread::WindowState* state = State();
    if (state == nullptr || hWnd == nullptr || m_hWnd != nullptr || FromHandlePermanent(hWnd) != nullptr)
        return FALSE;
    m_hWnd = hWnd;
    state->permanent[hWnd] = this;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (CWinThread::WindowState* state = State(); state != nullptr && hWnd != nullptr)
        state->permanent.erase(hWnd);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (cs.lpszClass == nullptr)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, void* lpParam)
{
    CREATESTRUCTA cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    CWinThread::WindowState* state = State();
    if (state == nullptr || !PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }

    CWnd* outer = std::exchange(state->creating, this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x,
                                  cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    state->creating = outer;
    if (hWnd == nullptr && m_hWnd != nullptr)
        Detach();  // attached by WM_NCCREATE, then refused
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }

void CWnd::GetWindowText(CString& rString) const
{
    int length = ::GetWindowTextLengthA(m_hWnd);
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    rString = buffer.data();
}

void CWnd::GetClientRect(RECT* lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

void CWnd::GetWindowRect(RECT* lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    CWinApp* app = AfxGetApp();
    return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : (app ? app->m_pszAppName : nullptr), nType);
}

LRESULT CWnd::AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWinThread::WindowState* state = State();
    CWnd* pWnd = FromHandlePermanent(hWnd);
    if (pWnd == nullptr && state != nullptr && state->creating != nullptr && state->creating->m_hWnd == nullptr) {
        state->creating->Attach(hWnd);
        pWnd = state->creating;
    }
    if (pWnd == nullptr)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);

    MSG msg;
    msg.hwnd = hWnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    const Handling handling(*state, msg);
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        CWinThread* thread = AfxGetThread();
        result = thread ? thread->ProcessWndProcException(e, &msg) : 0;
        e->Delete();
    }
    return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message);
    if (entry == nullptr)
        return FALSE;

    // Each handler shape gets its arguments cracked from the parameters here.
    LRESULT result = 0;
    switch (entry->nSig) {
    case AfxSig_vv:
        (this->*entry->handler.vv)();
        break;
    case AfxSig_vw:
        (this->*entry->handler.vw)(static_cast<UINT>(wParam));
        break;
    case AfxSig_is:
        result = (this->*entry->handler.is)(reinterpret_cast<CREATESTRUCTA*>(lParam));
        break;
    case AfxSig_vwii:
        (this->*entry->handler.vwii)(static_cast<UINT>(wParam), LOWORD(static_cast<UINT_PTR>(lParam)),
                                     HIWORD(static_cast<UINT_PTR>(lParam)));
        break;
    case AfxSig_bv:
        result = (this->*entry->handler.bv)();
        break;
    case AfxSig_vb:
        (this->*entry->handler.vb)(static_cast<BOOL>(wParam));
        break;
    default:
        return FALSE;
    }
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    CWinThread::WindowState* state = State();
    if (state == nullptr || state->handling.empty())
        return 0;
    const MSG msg = state->handling.back();
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

void CWnd::PostNcDestroy() {}

int CWnd::OnCreate(CREATESTRUCTA*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT) { Default(); }
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }

// The session is over for the main window: the application ends its
// instance now, since the process ends once its windows have heard. A
// cancelled session changes nothing.
void CWnd::OnEndSession(BOOL bEnding)
{
    CWinThread* thread = AfxGetThread();
    if (bEnding && thread != nullptr && thread->m_pMainWnd == this)
        thread->ExitInstance();
    Default();
}

// The last message a window receives. For the main window the application
// is over: quit with 0 and forget the window, then let the object go.
void CWnd::OnNcDestroy()
{
    CWinThread* thread = AfxGetThread();
    if (thread != nullptr && thread->m_pMainWnd == this) {
        AfxPostQuitMessage(0);
        thread->m_pMainWnd = nullptr;
    }
    Default();
    Detach();
    PostNcDestroy();
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", nClassStyle,
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hCursor)),
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hbrBackground)),
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hIcon)));
    WNDCLASSA registered;
    if (!::GetClassInfoA(nullptr, name, &registered)) {
        WNDCLASSA wc;
        wc.style = nClassStyle;
        wc.lpfnWndProc = &CWnd::AfxWndProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = name;
        if (!::RegisterClassA(&wc) || !::GetClassInfoA(nullptr, name, &registered))
            return nullptr;
    }
    // The platform's copy of the name, which lasts as long as the class.
    return registered.lpszClassName;
}
