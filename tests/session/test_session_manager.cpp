#include "test_session_manager.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>

namespace kelvaro::sessiontest {
namespace {

Bool AnyHost(char*) { return True; }

TestSessionManager& Self(SmPointer data) { return *static_cast<TestSessionManager*>(data); }

using Clock = std::chrono::steady_clock;

} // namespace

TestSessionManager::TestSessionManager()
{
    char error[256] = "";
    if (!SmsInitialize(const_cast<char*>("kelvaro-test"), const_cast<char*>("1.0"), NewClient, this, AnyHost,
                       sizeof error, error)) {
        error_ = std::string("SmsInitialize: ") + error;
        return;
    }
    if (!IceListenForConnections(&listenCount_, &listeners_, sizeof error, error)) {
        error_ = std::string("IceListenForConnections: ") + error;
        return;
    }
    for (int i = 0; i < listenCount_; ++i)
        IceSetHostBasedAuthProc(listeners_[i], AnyHost);
    char* ids = IceComposeNetworkIdList(listenCount_, listeners_);
    address_ = ids;
    std::free(ids);
}

TestSessionManager::~TestSessionManager()
{
    dropClient();
    if (listeners_ != nullptr)
        IceFreeListenObjs(listenCount_, listeners_);
}

void TestSessionManager::dropClient()
{
    if (client_ != nullptr)
        SmsCleanUp(client_);
    client_ = nullptr;
    if (ice_ != nullptr) {
        IceSetShutdownNegotiation(ice_, False);
        IceCloseConnection(ice_);
    }
    ice_ = nullptr;
}

Status TestSessionManager::NewClient(SmsConn conn, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                                     char**)
{
    TestSessionManager& self = Self(data);
    self.client_ = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    callbacks->register_client = {RegisterClient, data};
    callbacks->interact_request = {InteractRequest, data};
    callbacks->interact_done = {InteractDone, data};
    callbacks->save_yourself_request = {SaveYourselfRequest, data};
    callbacks->save_yourself_phase2_request = {SaveYourselfPhase2Request, data};
    callbacks->save_yourself_done = {SaveYourselfDone, data};
    callbacks->close_connection = {CloseConnection, data};
    callbacks->set_properties = {SetProperties, data};
    callbacks->delete_properties = {DeleteProperties, data};
    callbacks->get_properties = {GetProperties, data};
    return True;
}

Status TestSessionManager::RegisterClient(SmsConn conn, SmPointer data, char* previousId)
{
    Event event{Event::Kind::Registered, false, {}};
    if (previousId != nullptr)
        event.previousId = previousId;
    Self(data).events_.push_back(event);
    // Any ID the client brings is taken as one this session handed out.
    char* id = previousId != nullptr ? strdup(previousId) : SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id);
    std::free(id);
    std::free(previousId);
    return True;
}

void TestSessionManager::InteractRequest(SmsConn conn, SmPointer data, int dialogType)
{
    Self(data).events_.push_back(Event{Event::Kind::InteractRequest, dialogType == SmDialogError, {}});
    SmsInteract(conn);
}

void TestSessionManager::InteractDone(SmsConn conn, SmPointer data, Bool cancel)
{
    TestSessionManager& self = Self(data);
    self.events_.push_back(Event{Event::Kind::InteractDone, cancel != False, {}});
    // As a real manager does: a client's cancel goes to every client.
    if (cancel && self.shutdown_) {
        self.shutdown_ = false;
        SmsShutdownCancelled(conn);
    }
}

void TestSessionManager::SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void TestSessionManager::SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void TestSessionManager::SaveYourselfDone(SmsConn conn, SmPointer data, Bool success)
{
    Self(data).events_.push_back(Event{Event::Kind::SaveDone, success != False, {}});
    SmsSaveComplete(conn);
}

void TestSessionManager::CloseConnection(SmsConn, SmPointer data, int count, char** reasons)
{
    Self(data).events_.push_back(Event{Event::Kind::Closed, false, {}});
    SmFreeReasons(count, reasons);
    Self(data).dropClient();
}

void TestSessionManager::SetProperties(SmsConn, SmPointer data, int count, SmProp** props)
{
    TestSessionManager& self = Self(data);
    for (int i = 0; i < count; ++i) {
        std::vector<std::string>& values = self.properties_[props[i]->name];
        values.clear();
        for (int v = 0; v < props[i]->num_vals; ++v)
            values.emplace_back(static_cast<const char*>(props[i]->vals[v].value),
                                static_cast<std::size_t>(props[i]->vals[v].length));
        SmFreeProperty(props[i]);
    }
    std::free(props);
    self.events_.push_back(Event{Event::Kind::Properties, false, {}});
}

void TestSessionManager::DeleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void TestSessionManager::GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

void TestSessionManager::pollOnce(int timeoutMs)
{
    std::vector<pollfd> fds;
    for (int i = 0; i < listenCount_; ++i)
        fds.push_back({IceGetListenConnectionNumber(listeners_[i]), POLLIN, 0});
    if (ice_ != nullptr)
        fds.push_back({IceConnectionNumber(ice_), POLLIN, 0});
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0)
        return;
    for (int i = 0; i < listenCount_; ++i) {
        if (!(fds[static_cast<std::size_t>(i)].revents & POLLIN))
            continue;
        IceAcceptStatus status;
        IceConn accepted = IceAcceptConnection(listeners_[i], &status);
        if (accepted == nullptr)
            continue;
        // One client at a time: the program under test.
        if (ice_ != nullptr) {
            IceCloseConnection(accepted);
            continue;
        }
        ice_ = accepted;
        // The handshake, which the client drives.
        while (IceConnectionStatus(ice_) == IceConnectPending) {
            pollfd one{IceConnectionNumber(ice_), POLLIN, 0};
            if (poll(&one, 1, 5000) <= 0 || IceProcessMessages(ice_, nullptr, nullptr) != IceProcessMessagesSuccess)
                break;
        }
        if (IceConnectionStatus(ice_) != IceConnectAccepted) {
            IceCloseConnection(ice_);
            ice_ = nullptr;
        }
        return;
    }
    if (ice_ != nullptr && fds.back().revents != 0) {
        if (IceProcessMessages(ice_, nullptr, nullptr) != IceProcessMessagesSuccess) {
            // The client went without closing.
            if (ice_ != nullptr)
                events_.push_back(Event{Event::Kind::Closed, false, {}});
            client_ = nullptr;
            if (ice_ != nullptr)
                IceCloseConnection(ice_);
            ice_ = nullptr;
        }
    }
}

bool TestSessionManager::waitFor(const std::function<bool()>& done, std::chrono::milliseconds patience)
{
    const Clock::time_point end = Clock::now() + patience;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return done();
        // In slices: `done` may watch something besides the manager.
        pollOnce(static_cast<int>(std::min<long long>(left, 20)));
    }
    return true;
}

bool TestSessionManager::waitForEvent(Event::Kind kind, std::chrono::milliseconds patience, std::size_t from)
{
    return waitFor(
        [&] {
            for (std::size_t i = from; i < events_.size(); ++i)
                if (events_[i].kind == kind)
                    return true;
            return false;
        },
        patience);
}

void TestSessionManager::runFor(std::chrono::milliseconds time) { waitFor([] { return false; }, time); }

std::size_t TestSessionManager::count(Event::Kind kind) const
{
    std::size_t n = 0;
    for (const Event& event : events_)
        n += event.kind == kind ? 1 : 0;
    return n;
}

const TestSessionManager::Event* TestSessionManager::last(Event::Kind kind) const
{
    for (auto it = events_.rbegin(); it != events_.rend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

void TestSessionManager::saveYourself(bool shutdown, int interactStyle)
{
    shutdown_ = shutdown;
    SmsSaveYourself(client_, SmSaveBoth, shutdown ? True : False, interactStyle, False);
    IceFlush(ice_);
}

void TestSessionManager::die()
{
    SmsDie(client_);
    IceFlush(ice_);
}

void TestSessionManager::cancelShutdown()
{
    shutdown_ = false;
    SmsShutdownCancelled(client_);
    IceFlush(ice_);
}

void TestSessionManager::vanish()
{
    if (ice_ != nullptr)
        shutdown(IceConnectionNumber(ice_), SHUT_RDWR);
    dropClient();
    if (listeners_ != nullptr)
        IceFreeListenObjs(listenCount_, listeners_);
    listeners_ = nullptr;
    listenCount_ = 0;
}

} // namespace kelvaro::sessiontest
