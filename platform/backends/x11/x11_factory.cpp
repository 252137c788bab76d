// The program's backend is the X11 one: linking this file chooses it.
#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_backend.h"

namespace platform {

std::unique_ptr<Backend> CreateDefaultBackend(std::string& error)
{
    return X11Backend::Connect(nullptr, error);
}

} // namespace platform
