#include "platform/accessibility/sd_bus_library.h"

#include <dlfcn.h>

namespace platform::accessibility {

std::unique_ptr<SdBus> SdBus::Load(std::string& error)
{
    void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why ? why : "libsystemd.so.0 cannot be loaded";
        return nullptr;
    }
    std::unique_ptr<SdBus> library(new SdBus);
    library->handle_ = handle;
    bool complete = true;
#define KELVARO_SD_BUS_LOOKUP(name)                                                                                  \
    library->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                                       \
    if (library->name == nullptr && complete) {                                                                      \
        complete = false;                                                                                            \
        error = "libsystemd.so.0 has no " #name;                                                                     \
    }
    KELVARO_SD_BUS_ENTRIES(KELVARO_SD_BUS_LOOKUP)
#undef KELVARO_SD_BUS_LOOKUP
    if (!complete)
        return nullptr;
    return library;
}

SdBus::~SdBus()
{
    if (handle_ != nullptr)
        dlclose(handle_);
}

} // namespace platform::accessibility
