#include "framework/app_entry.h"

#include <new>
#include <string>

#include "framework/afx_strings.h"
#include "framework/exceptions.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/api/process_api.h"
#include "platform/api/window_api.h"

namespace {

// A program whose main window never came would run on with nothing on
// screen and no way to end it; it stops now instead, saying why.
bool MainWindowMissing(CWinThread& thread)
{
    CWnd* main = thread.m_pMainWnd;
    if (main != nullptr && ::IsWindow(main->GetSafeHwnd()))
        return false;
    const std::string why = platform::LastErrorText();
    platform::ReportError("cannot create the main window" + (why.empty() ? std::string() : ": " + why));
    thread.m_pMainWnd = nullptr;
    delete main;
    return true;
}

} // namespace

// The command line is accepted and ignored: the program takes no arguments.
int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        platform::ReportError("no application object");
        return 1;
    }

    AfxBindTextDomain();
    app->m_hInstance = instance;
    app->m_nCmdShow = showCommand;
    app->m_msgCur = MSG{};
    try {
        if (!app->InitApplication())
            return 1;
        if (!app->InitInstance())
            return app->ExitInstance();
    } catch (const std::bad_alloc&) {
        platform::ReportError("out of memory while starting");
        return 1;
    } catch (CException* e) {
        char message[256] = "";
        e->GetErrorMessage(message, sizeof message);
        e->Delete();
        platform::ReportError(std::string("cannot start: ") + message);
        return 1;
    }
    if (MainWindowMissing(*app))
        return 1;
    return app->Run();
}
