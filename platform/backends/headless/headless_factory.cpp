// Linking this file makes the headless backend the default one.
#include "platform/backends/headless/headless_backend.h"

namespace platform {

std::unique_ptr<Backend> CreateDefaultBackend(std::string&)
{
    return std::make_unique<HeadlessBackend>();
}

} // namespace platform
