// A session manager for the tests, written with libSM's manager side: it
// listens on a private ICE address (its SESSION_MANAGER value), registers
// clients, records what they send, and on the test's word asks them to
// save, lets them interact, tells them to die, cancels a shutdown or
// vanishes. It runs in the test's own thread: the test waits for a
// client's step with waitFor(), which polls the manager's descriptors.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace kelvaro::sessiontest {

class TestSessionManager {
public:
    // What a client did, in order.
    struct Event {
        enum class Kind { Registered, InteractRequest, InteractDone, SaveDone, Closed, Properties };
        Kind kind;
        bool flag = false;          // InteractDone: cancel; SaveDone: success; InteractRequest: an error dialog
        std::string previousId;     // Registered: the ID the client asked for
    };

    TestSessionManager();
    ~TestSessionManager();
    TestSessionManager(const TestSessionManager&) = delete;
    TestSessionManager& operator=(const TestSessionManager&) = delete;

    // The value of SESSION_MANAGER that reaches this manager; empty if it
    // could not listen (see error()).
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }

    // Handles whatever comes until `done` holds or the time is up; true if
    // it held.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds patience);
    // Waits for an event of this kind after the first `from` events.
    bool waitForEvent(Event::Kind kind, std::chrono::milliseconds patience, std::size_t from = 0);
    // Handles what comes for this long, for checking that nothing does.
    void runFor(std::chrono::milliseconds time);

    const std::vector<Event>& events() const { return events_; }
    std::size_t count(Event::Kind kind) const;
    const Event* last(Event::Kind kind) const;
    bool connected() const { return client_ != nullptr; }
    // The client's properties by name, each a list of values.
    const std::map<std::string, std::vector<std::string>>& properties() const { return properties_; }

    // To the client: a save, with or without shutdown, and how it may
    // interact. An interaction it asks for is granted at once.
    void saveYourself(bool shutdown, int interactStyle = SmInteractStyleAny);
    void die();
    void cancelShutdown();
    // The manager is gone at once, as if it crashed: the client's connection
    // is cut without a word.
    void vanish();

private:
    static Status NewClient(SmsConn, SmPointer, unsigned long*, SmsCallbacks*, char**);
    static Status RegisterClient(SmsConn, SmPointer, char*);
    static void InteractRequest(SmsConn, SmPointer, int);
    static void InteractDone(SmsConn, SmPointer, Bool);
    static void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool);
    static void SaveYourselfPhase2Request(SmsConn, SmPointer);
    static void SaveYourselfDone(SmsConn, SmPointer, Bool);
    static void CloseConnection(SmsConn, SmPointer, int, char**);
    static void SetProperties(SmsConn, SmPointer, int, SmProp**);
    static void DeleteProperties(SmsConn, SmPointer, int, char**);
    static void GetProperties(SmsConn, SmPointer);

    void pollOnce(int timeoutMs);
    void dropClient();

    std::string address_;
    std::string error_;
    int listenCount_ = 0;
    IceListenObj* listeners_ = nullptr;
    IceConn ice_ = nullptr;
    SmsConn client_ = nullptr;
    std::vector<Event> events_;
    std::map<std::string, std::vector<std::string>> properties_;
    // Whether the save in progress was a shutdown, so a cancel is passed on.
    bool shutdown_ = false;
};

} // namespace kelvaro::sessiontest
