#include "platform/session/session_client.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/time.h>

#include "platform/api/messages.h"
#include "platform/core/session_end.h"
#include "platform/session/end_session.h"
#include "platform/session/session_address.h"
#include "platform/session/session_properties.h"

namespace platform {
namespace {

// An XSMP shutdown is the user's logout.
constexpr LPARAM kReason = ENDSESSION_LOGOFF;

// libICE's and libSM's own handlers print, and end the process on an I/O
// error; a session manager that goes away must not take the program with it.
// IceProcessMessages reports the error, and the client lets the connection go.
void IgnoreIoError(IceConn) {}
void IgnoreIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) {}
void IgnoreSmcError(SmcConn, Bool, int, unsigned long, int, int, SmPointer) {}

SessionClient& Self(SmPointer self) { return *static_cast<SessionClient*>(self); }

// How long the handshake with the manager may take. A manager answers in
// milliseconds; a socket that accepts and never speaks would otherwise
// hold the program's start for ever, since libICE waits without a limit.
constexpr long kHandshakeSeconds = 3;

void Interrupt(int) {}

// For its lifetime a real-time timer interrupts the thread's blocking
// reads once the handshake has had its time: libICE then sees the read
// fail and gives up on the connection. What the process had set up for
// SIGALRM and the real-time timer is put back afterwards.
class HandshakeLimit {
public:
    HandshakeLimit()
    {
        struct sigaction interrupt {};
        interrupt.sa_handler = Interrupt;
        sigemptyset(&interrupt.sa_mask);
        // No SA_RESTART: the blocked read must return.
        armed_ = sigaction(SIGALRM, &interrupt, &previousAction_) == 0;
        itimerval limit{};
        limit.it_value.tv_sec = kHandshakeSeconds;
        armed_ = armed_ && setitimer(ITIMER_REAL, &limit, &previousTimer_) == 0;
    }
    ~HandshakeLimit()
    {
        if (!armed_)
            return;
        setitimer(ITIMER_REAL, &previousTimer_, nullptr);
        sigaction(SIGALRM, &previousAction_, nullptr);
    }
    HandshakeLimit(const HandshakeLimit&) = delete;
    HandshakeLimit& operator=(const HandshakeLimit&) = delete;

private:
    struct sigaction previousAction_ {};
    itimerval previousTimer_{};
    bool armed_ = false;
};

} // namespace

std::unique_ptr<SessionClient> SessionClient::Connect(Desktop& desktop)
{
    const char* manager = std::getenv("SESSION_MANAGER");
    if (manager == nullptr || *manager == '\0')
        return nullptr;
    // The ID the session started the program under; the program's own
    // children must not register under it too.
    std::string previousId;
    if (const char* id = std::getenv("DESKTOP_AUTOSTART_ID"); id != nullptr) {
        previousId = id;
        unsetenv("DESKTOP_AUTOSTART_ID");
    }
    if (!MayReachSessionManager(manager))
        return nullptr;
    std::unique_ptr<SessionLibrary> library = SessionLibrary::Load();
    if (!library)
        return nullptr;
    library->setIoErrorHandler(IgnoreIoError);
    library->setIceErrorHandler(IgnoreIceError);
    library->setSmcErrorHandler(IgnoreSmcError);

    std::unique_ptr<SessionClient> client(new SessionClient(desktop, std::move(library)));
    SmcCallbacks callbacks{};
    callbacks.save_yourself = {OnSaveYourself, client.get()};
    callbacks.die = {OnDie, client.get()};
    callbacks.save_complete = {OnSaveComplete, client.get()};
    callbacks.shutdown_cancelled = {OnShutdownCancelled, client.get()};
    const unsigned long mask =
        SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask | SmcShutdownCancelledProcMask;
    char error[256] = "";
    char* clientId = nullptr;
    // A null address list makes libSM read SESSION_MANAGER itself.
    {
        const HandshakeLimit limit;
        client->connection_ = client->library_->openConnection(
            nullptr, nullptr, SmProtoMajor, SmProtoMinor, mask, &callbacks,
            previousId.empty() ? nullptr : previousId.c_str(), &clientId, sizeof error, error);
    }
    std::free(clientId);
    if (client->connection_ == nullptr)
        return nullptr;

    std::vector<SessionProperty> properties = ProcessSessionProperties();
    SmPropertyList list(properties);
    client->library_->setProperties(client->connection_, list.count(), list.data());
    client->descriptor_ = client->library_->connectionNumber(client->library_->iceConnection(client->connection_));
    desktop.addNotifier(*client);
    return client;
}

SessionClient::SessionClient(Desktop& desktop, std::unique_ptr<SessionLibrary> library)
    : desktop_(desktop), library_(std::move(library))
{
}

SessionClient::~SessionClient()
{
    desktop_.removeNotifier(*this);
    if (connection_ != nullptr)
        library_->closeConnection(connection_, 0, nullptr);
}

std::optional<Instant> SessionClient::deadline() const
{
    return phase_ == Phase::Asking ? answerBy_ : std::nullopt;
}

void SessionClient::ready(short revents)
{
    if (revents != 0 && connection_ != nullptr) {
        switch (library_->processMessages(library_->iceConnection(connection_), nullptr, nullptr)) {
        case IceProcessMessagesSuccess:
            break;
        case IceProcessMessagesIOError:
            disconnect();
            return;
        case IceProcessMessagesConnectionClosed:
            // libICE has freed the connection itself.
            connection_ = nullptr;
            disconnect();
            return;
        }
        runNoted();
        return;
    }
    // The windows took too long: the logout goes on without them.
    if (phase_ == Phase::Asking && answerBy_ && desktop_.now() >= *answerBy_)
        finishSave(false);
}

void SessionClient::OnSaveYourself(SmcConn, SmPointer self, int, Bool shutdown, int interactStyle, Bool)
{
    Noted& noted = Self(self).noted_;
    noted.save = true;
    noted.shutdown = shutdown != False;
    noted.interactStyle = interactStyle;
}

void SessionClient::OnInteract(SmcConn, SmPointer self) { Self(self).noted_.interact = true; }
void SessionClient::OnDie(SmcConn, SmPointer self) { Self(self).noted_.die = true; }
void SessionClient::OnSaveComplete(SmcConn, SmPointer) {}
void SessionClient::OnShutdownCancelled(SmcConn, SmPointer self) { Self(self).noted_.cancelled = true; }

void SessionClient::runNoted()
{
    const Noted noted = noted_;
    noted_ = Noted{};
    if (noted.die)
        die();
    if (noted.cancelled)
        shutdownCancelled();
    if (noted.save)
        beginSave(noted.shutdown, noted.interactStyle);
    if (noted.interact && phase_ == Phase::WaitingToInteract)
        askWindows();
}

void SessionClient::beginSave(bool shutdown, int interactStyle)
{
    // The program keeps no state of its own to save.
    if (!shutdown) {
        library_->saveYourselfDone(connection_, True);
        return;
    }
    windowsAsked_ = false;
    if (interactStyle == SmInteractStyleNone) {
        // Nothing may refuse a logout that allows no interaction: the windows
        // still hear it is coming, and their answers cannot stop it.
        windowsAsked_ = true;
        QueryEndSession(desktop_, kReason);
        library_->saveYourselfDone(connection_, True);
        phase_ = Phase::Agreed;
        desktop_.part<SessionEnd>().ended = true;
        return;
    }
    // Only an interacting client may cancel the shutdown, and a window may
    // want to ask the user something first. A manager that allows errors
    // only is asked for an error dialog, the one kind it permits.
    phase_ = Phase::WaitingToInteract;
    const int dialog = interactStyle == SmInteractStyleErrors ? SmDialogError : SmDialogNormal;
    library_->interactRequest(connection_, dialog, OnInteract, this);
}

void SessionClient::askWindows()
{
    phase_ = Phase::Asking;
    answerBy_ = desktop_.now() + kAnswerTime;
    windowsAsked_ = true;
    const bool agreed = QueryEndSession(desktop_, kReason);
    // A nested loop in an answer may have seen the manager cancel, the time
    // run out or the connection go; then this round is over already.
    if (phase_ == Phase::Asking)
        finishSave(!agreed);
}

void SessionClient::finishSave(bool cancel)
{
    answerBy_.reset();
    library_->interactDone(connection_, cancel ? True : False);
    library_->saveYourselfDone(connection_, True);
    // A cancel comes back from the manager as ShutdownCancelled to every
    // client, this one too, which tells the windows.
    phase_ = cancel ? Phase::Idle : Phase::Agreed;
    if (!cancel)
        desktop_.part<SessionEnd>().ended = true;
}

void SessionClient::shutdownCancelled()
{
    switch (phase_) {
    case Phase::WaitingToInteract:
        library_->saveYourselfDone(connection_, True);
        break;
    case Phase::Asking:
        library_->interactDone(connection_, False);
        library_->saveYourselfDone(connection_, True);
        break;
    case Phase::Idle:
    case Phase::Agreed:
        break;
    }
    phase_ = Phase::Idle;
    answerBy_.reset();
    desktop_.part<SessionEnd>().ended = false;
    if (windowsAsked_) {
        windowsAsked_ = false;
        SendEndSession(desktop_, false, kReason);
    }
}

void SessionClient::die()
{
    desktop_.part<SessionEnd>().ended = true;
    SendEndSession(desktop_, true, kReason);
    library_->closeConnection(connection_, 0, nullptr);
    connection_ = nullptr;
    // The session is over; so is the process, as the original platform ends
    // a program once its windows have heard it.
    std::fflush(nullptr);
    std::exit(EXIT_SUCCESS);
}

void SessionClient::disconnect()
{
    desktop_.removeNotifier(*this);
    if (connection_ != nullptr)
        library_->closeConnection(connection_, 0, nullptr);
    connection_ = nullptr;
    descriptor_ = -1;
    answerBy_.reset();
    // A round in progress ends with the manager: nobody is waiting for it.
    if (phase_ != Phase::Agreed)
        phase_ = Phase::Idle;
}

} // namespace platform
