// The program as a client of the desktop's session manager (XSMP over ICE).
// When the user logs out the manager asks every client whether the session
// may end; this client asks the program's windows with WM_QUERYENDSESSION,
// passes a refusal on as a cancelled logout, and when the manager says the
// session is over sends WM_ENDSESSION and ends the process quietly, as the
// original platform ends a program at logout.
//
// The manager's connection is one more descriptor on the thread's one wait
// (a Notifier): no thread, no polling. Without SESSION_MANAGER in the
// environment nothing is loaded and nothing connects.
#pragma once

#include <memory>
#include <optional>

#include "platform/core/desktop.h"
#include "platform/core/notifier.h"
#include "platform/session/session_library.h"

namespace platform {

class SessionClient final : public Notifier {
public:
    // How long the windows may take over the question before the logout goes
    // on without their answer: the original platform's time after which a
    // program that has not answered counts as not responding. A window that
    // opens a box or a move of its own in answer cannot hold the logout
    // forever.
    static constexpr Instant kAnswerTime = std::chrono::seconds(5);

    // Connects to the manager SESSION_MANAGER names and registers, under the
    // client ID DESKTOP_AUTOSTART_ID hands over (which is then removed from
    // the environment). Null, and the program runs as before, when the
    // variable is unset or empty (costing one getenv), when the libraries
    // are missing, or when the manager cannot be reached.
    static std::unique_ptr<SessionClient> Connect(Desktop& desktop);
    ~SessionClient() override;
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    int descriptor() const override { return descriptor_; }
    std::optional<Instant> deadline() const override;
    void ready(short revents) override;

private:
    SessionClient(Desktop& desktop, std::unique_ptr<SessionLibrary> library);

    // libSM's callbacks only note what the manager said: the windows are
    // asked once libICE has returned, since an answer may run a nested loop
    // that comes back to ready().
    static void OnSaveYourself(SmcConn, SmPointer self, int saveType, Bool shutdown, int interactStyle, Bool fast);
    static void OnInteract(SmcConn, SmPointer self);
    static void OnDie(SmcConn, SmPointer self);
    static void OnSaveComplete(SmcConn, SmPointer self);
    static void OnShutdownCancelled(SmcConn, SmPointer self);

    void runNoted();
    void beginSave(bool shutdown, int interactStyle);
    void askWindows();
    // Ends the save: the shutdown goes on unless `cancel`.
    void finishSave(bool cancel);
    void shutdownCancelled();
    [[noreturn]] void die();
    // The manager has gone: the program goes on without one.
    void disconnect();

    enum class Phase {
        Idle,
        WaitingToInteract,  // a shutdown save: asked to interact, not yet allowed
        Asking,             // the windows are being asked
        Agreed,             // the program agreed that the session ends
    };

    struct Noted {
        bool save = false;
        bool shutdown = false;
        int interactStyle = SmInteractStyleNone;
        bool interact = false;
        bool die = false;
        bool cancelled = false;
    };

    Desktop& desktop_;
    std::unique_ptr<SessionLibrary> library_;
    SmcConn connection_ = nullptr;
    int descriptor_ = -1;
    Phase phase_ = Phase::Idle;
    Noted noted_;
    // The windows were asked in this shutdown, so they hear how it ended.
    bool windowsAsked_ = false;
    std::optional<Instant> answerBy_;
};

} // namespace platform
