// The program's backend is the X11 one: linking this file chooses it.
#include <cstdlib>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_backend.h"
#include "platform/backends/x11/x11_startup_deadline.h"

namespace platform {
namespace {

// Long enough for a server on a loaded machine or across a slow link; a
// display that has said nothing by then is not going to.
constexpr std::chrono::seconds kDisplayAnswerLimit{10};

} // namespace

std::unique_ptr<Backend> CreateDefaultBackend(std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return X11Backend::Connect(nullptr, error);
    x11::StartupDeadline deadline(display, kDisplayAnswerLimit);
    return X11Backend::Connect(nullptr, error);
}

} // namespace platform
