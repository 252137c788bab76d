// A program for the session tests, on the framework like Kelvaro: two
// top-level frames, "main" and "second", that write each end-session
// message they get to the file SESSION_PROBE_LOG. The second one answers
// WM_QUERYENDSESSION as SESSION_PROBE_ANSWER says: "yes" (the framework's
// own answer), "no", or "box" (it opens a message box that nobody closes,
// so its answer never comes). With SESSION_PROBE_BOX_FIRST set, the second
// one opens a message box at its first tick and sits in its modal loop.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/afxwin.h"

namespace {

void Log(const std::string& line)
{
    const char* path = std::getenv("SESSION_PROBE_LOG");
    if (path == nullptr)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

class CProbeFrame : public CFrameWnd {
public:
    CProbeFrame(const char* name, int x, bool answers) : name_(name), answers_(answers)
    {
        Create(nullptr, name, WS_OVERLAPPEDWINDOW, CRect(x, 25, x + 75, 100));
        // Something to wake for while no session manager is watched.
        SetTimer(1, 1000, nullptr);
    }

protected:
    afx_msg BOOL OnQueryEndSession()
    {
        Log(name_ + " query " + std::to_string(static_cast<unsigned long long>(Lparam())));
        if (!answers_)
            return CFrameWnd::OnQueryEndSession();
        const char* answer = std::getenv("SESSION_PROBE_ANSWER");
        const std::string how = answer != nullptr ? answer : "yes";
        if (how == "no")
            return FALSE;
        if (how == "box")
            MessageBox("Save the changes?", "probe");
        const BOOL yes = CFrameWnd::OnQueryEndSession();
        Log(name_ + " answered " + std::to_string(yes));
        return yes;
    }
    afx_msg void OnEndSession(BOOL bEnding)
    {
        Log(name_ + " end " + std::to_string(bEnding));
        CFrameWnd::OnEndSession(bEnding);
    }
    afx_msg void OnTimer(UINT)
    {
        if (!answers_ || boxShown_ || std::getenv("SESSION_PROBE_BOX_FIRST") == nullptr)
            return;
        boxShown_ = true;
        Log(name_ + " box");
        MessageBox("Busy", "probe");
    }

    DECLARE_MESSAGE_MAP()

private:
    // The lParam of the message being handled: why the session ends.
    LPARAM Lparam() const { return lastLparam_; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        lastLparam_ = lParam;
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }

    std::string name_;
    bool answers_;
    bool boxShown_ = false;
    LPARAM lastLparam_ = 0;
};

BEGIN_MESSAGE_MAP(CProbeFrame, CFrameWnd)
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        const char* id = std::getenv("DESKTOP_AUTOSTART_ID");
        Log(std::string("autostart-id ") + (id != nullptr ? id : "none"));
        m_pMainWnd = new CProbeFrame("main", 25, false);
        m_pMainWnd->ShowWindow(m_nCmdShow);
        (new CProbeFrame("second", 125, true))->ShowWindow(SW_SHOW);
        Log("started");
        return TRUE;
    }
    int ExitInstance() override
    {
        Log("exit-instance");
        return CWinApp::ExitInstance();
    }
};

CProbeApp theApp;

} // namespace
