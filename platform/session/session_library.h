// The session-management libraries (libSM and the libICE under it), loaded
// only when the process has a session manager to talk to: a program started
// outside a desktop session maps neither. The functions the client calls are
// looked up once; a missing library or symbol means no session, not an error.
#pragma once

#include <memory>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace platform {

class SessionLibrary {
public:
    // Null when libSM or libICE cannot be loaded or lacks a function.
    static std::unique_ptr<SessionLibrary> Load();
    // The libraries stay mapped: libICE keeps the error handlers we give it
    // and its connection table for the rest of the process.
    ~SessionLibrary() = default;
    SessionLibrary(const SessionLibrary&) = delete;
    SessionLibrary& operator=(const SessionLibrary&) = delete;

    decltype(&::SmcOpenConnection) openConnection = nullptr;
    decltype(&::SmcCloseConnection) closeConnection = nullptr;
    decltype(&::SmcSetProperties) setProperties = nullptr;
    decltype(&::SmcInteractRequest) interactRequest = nullptr;
    decltype(&::SmcInteractDone) interactDone = nullptr;
    decltype(&::SmcSaveYourselfDone) saveYourselfDone = nullptr;
    decltype(&::SmcGetIceConnection) iceConnection = nullptr;
    decltype(&::SmcSetErrorHandler) setSmcErrorHandler = nullptr;
    decltype(&::IceConnectionNumber) connectionNumber = nullptr;
    decltype(&::IceProcessMessages) processMessages = nullptr;
    decltype(&::IceSetIOErrorHandler) setIoErrorHandler = nullptr;
    decltype(&::IceSetErrorHandler) setIceErrorHandler = nullptr;

private:
    SessionLibrary() = default;
};

} // namespace platform
