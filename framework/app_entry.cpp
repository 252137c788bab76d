#include "framework/app_entry.h"

#include <memory>
#include <new>
#include <string>

#include "framework/exceptions.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/desktop.h"
#include "platform/process.h"
#include "platform/startup_info.h"
#include "platform/window_styles.h"

namespace {

// The show state the process was started with, as the window's first show takes it.
int StartupShowCommand()
{
    STARTUPINFOA startup;
    ::GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
}

// A program whose main window never came would run on with nothing on
// screen and no way to end it; it stops now instead, saying why.
bool MainWindowMissing(CWinThread& thread)
{
    CWnd* main = thread.m_pMainWnd;
    if (main != nullptr && ::IsWindow(main->GetSafeHwnd()))
        return false;
    std::string why = platform::Desktop::get().lastError();
    platform::ReportError("cannot create the main window" + (why.empty() ? std::string() : ": " + why));
    thread.m_pMainWnd = nullptr;
    delete main;
    return true;
}

} // namespace

// The command line is accepted and ignored: the program takes no arguments.
int AfxWinMain(int, char**)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        platform::ReportError("no application object");
        return 1;
    }

    std::unique_ptr<platform::Desktop> ownDesktop;
    if (!platform::Desktop::exists()) {
        std::string error;
        std::unique_ptr<platform::Backend> backend = platform::CreateDefaultBackend(error);
        if (!backend) {
            platform::ReportError(error);
            return 1;
        }
        ownDesktop = std::make_unique<platform::Desktop>(std::move(backend));
    }

    app->m_nCmdShow = StartupShowCommand();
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
