#include "headless_program.h"

#include <stdexcept>

#include "app/blink_app.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/backends/scaling/scaling_backend.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/window_api.h"

namespace bench {

HeadlessProgram::HeadlessProgram(platform::ScaleFactor scale)
{
    auto backend =
        std::make_unique<platform::HeadlessBackend>(platform::scaling::ToPhysical(RECT{0, 0, 1024, 768}, scale));
    backend->setDesktopScale(scale);
    backend_ = backend.get();
    desktop_ = std::make_unique<platform::Desktop>(std::make_unique<platform::ScalingBackend>(std::move(backend)));
    if (!theApp.InitInstance() || theApp.m_pMainWnd == nullptr)
        throw std::runtime_error("the program did not create its main window");
    mainWindow_ = theApp.m_pMainWnd->m_hWnd;
    // Start-up paints the frame and the client area; the first WM_TIMER
    // marks the end of it.
    while (step() != WM_TIMER) {
    }
}

HeadlessProgram::~HeadlessProgram()
{
    // Destroying the main window deletes the frame object and posts WM_QUIT,
    // which goes with the desktop.
    if (IsWindow(mainWindow_))
        DestroyWindow(mainWindow_);
    desktop_.reset();
}

UINT HeadlessProgram::step()
{
    MSG msg;
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0)
        throw std::runtime_error("the program's message loop ended");
    DispatchMessageA(&msg);
    return msg.message;
}

} // namespace bench
