#include "platform/session/session_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

std::unique_ptr<SessionLibrary> SessionLibrary::Load()
{
    // The run-time names Debian's libsm6 and libice6 ship; libSM brings
    // libICE in, but its symbols are looked up in libICE itself.
    void* sm = dlopen("libSM.so.6", RTLD_NOW | RTLD_LOCAL);
    if (sm == nullptr)
        return nullptr;
    void* ice = dlopen("libICE.so.6", RTLD_NOW | RTLD_LOCAL);
    if (ice == nullptr)
        return nullptr;
    std::unique_ptr<SessionLibrary> library(new SessionLibrary);
    SessionLibrary& l = *library;
    const bool complete = Resolve(sm, "SmcOpenConnection", l.openConnection) &&
                          Resolve(sm, "SmcCloseConnection", l.closeConnection) &&
                          Resolve(sm, "SmcSetProperties", l.setProperties) &&
                          Resolve(sm, "SmcInteractRequest", l.interactRequest) &&
                          Resolve(sm, "SmcInteractDone", l.interactDone) &&
                          Resolve(sm, "SmcSaveYourselfDone", l.saveYourselfDone) &&
                          Resolve(sm, "SmcGetIceConnection", l.iceConnection) &&
                          Resolve(sm, "SmcSetErrorHandler", l.setSmcErrorHandler) &&
                          Resolve(ice, "IceConnectionNumber", l.connectionNumber) &&
                          Resolve(ice, "IceProcessMessages", l.processMessages) &&
                          Resolve(ice, "IceSetIOErrorHandler", l.setIoErrorHandler) &&
                          Resolve(ice, "IceSetErrorHandler", l.setIceErrorHandler);
    if (!complete)
        return nullptr;
    return library;
}

} // namespace platform
