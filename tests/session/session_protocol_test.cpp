// The program as a session manager's client, over the real protocol with
// the test's own manager, on the headless backend: no X is needed, since
// its wait polls the manager's connection in real time.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "child_process.h"
#include "test_session_manager.h"

using namespace std::chrono_literals;
using kelvaro::sessiontest::TestSessionManager;
using kelvaro::xtest::ChildProcess;
using kelvaro::xtest::Deadline;
using kelvaro::xtest::EnvironmentChanges;
using Kind = TestSessionManager::Event::Kind;

namespace {

constexpr std::chrono::milliseconds kPatience = 5000ms;

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The libraries a process has mapped, from /proc.
std::string MappedFiles(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SessionProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(manager.address().empty()) << manager.error();
        char pattern[] = "/tmp/kelvaro-session-probe-XXXXXX";
        const int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        log = pattern;
    }
    void TearDown() override { unlink(log.c_str()); }

    // Starts `binary` with the manager's address (or the environment given).
    void Start(const std::string& binary, EnvironmentChanges environment)
    {
        environment.push_back({"SESSION_PROBE_LOG", log});
        environment.push_back({"DISPLAY", std::nullopt});
        ChildProcess::Options options;
        options.argv = {binary};
        options.environment = std::move(environment);
        options.discardStdout = true;
        std::string error;
        program = ChildProcess::Spawn(options, error);
        ASSERT_TRUE(program) << error;
    }
    // Started and registered; the probe has made its windows.
    void StartWithManager(const std::string& binary, EnvironmentChanges more = {})
    {
        more.push_back({"SESSION_MANAGER", manager.address()});
        Start(binary, std::move(more));
        ASSERT_TRUE(manager.waitForEvent(Kind::Registered, kPatience)) << program->stderrText();
        ASSERT_TRUE(manager.waitForEvent(Kind::Properties, kPatience));
        if (binary == KELVARO_SESSION_PROBE_BINARY) {
            ASSERT_TRUE(WaitForLog("started"));
        }
    }
    bool WaitForLog(const std::string& line)
    {
        return manager.waitFor([&] { return Contains(ReadLines(log), line); }, kPatience);
    }
    // Logout as far as the program's answer.
    void AskToShutDown()
    {
        const std::size_t from = manager.events().size();
        manager.saveYourself(true);
        ASSERT_TRUE(manager.waitForEvent(Kind::InteractRequest, kPatience, from));
        ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, 3 * kPatience, from));
        ASSERT_NE(manager.last(Kind::InteractDone), nullptr);
    }
    bool StillRunning() { return !program->exitStatus().has_value(); }
    void ExpectEndsQuietly()
    {
        const std::optional<kelvaro::xtest::ExitStatus> status = program->waitForExit(Deadline(kPatience));
        ASSERT_TRUE(status) << "still running after Die";
        EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
        EXPECT_EQ(program->stderrText(), "");
    }

    TestSessionManager manager;
    std::string log;
    std::optional<ChildProcess> program;
};


TEST_F(SessionProtocolTest, KelvaroRegistersItselfAndEndsQuietlyAtLogout)
{
    StartWithManager(KELVARO_HEADLESS_BINARY, {{"DESKTOP_AUTOSTART_ID", "10kelvaro-autostart-id"}});
    EXPECT_EQ(manager.last(Kind::Registered)->previousId, "10kelvaro-autostart-id");

    const auto& props = manager.properties();
    const std::string binary = KELVARO_HEADLESS_BINARY;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::map<std::string, std::vector<std::string>> expected{
        {SmProgram, {binary}},
        {SmRestartCommand, {binary}},
        {SmCloneCommand, {binary}},
        {SmRestartStyleHint, {std::string(1, static_cast<char>(SmRestartIfRunning))}},
        {SmProcessID, {std::to_string(program->pid())}},
        {SmCurrentDirectory, {cwd}},
    };
    for (const auto& [name, values] : expected) {
        ASSERT_TRUE(props.count(name)) << name;
        EXPECT_EQ(props.at(name), values) << name;
    }
    ASSERT_TRUE(props.count(SmUserID));
    EXPECT_FALSE(props.at(SmUserID).at(0).empty());

    AskToShutDown();
    EXPECT_FALSE(manager.last(Kind::InteractDone)->flag);
    EXPECT_TRUE(manager.last(Kind::SaveDone)->flag);
    EXPECT_TRUE(StillRunning());
    manager.die();
    ExpectEndsQuietly();
}

TEST_F(SessionProtocolTest, EveryWindowIsAskedAndToldAndTheApplicationEndsItsInstance)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY, {{"DESKTOP_AUTOSTART_ID", "10probe"}});
    // The ID is the session's, not the program's children's.
    EXPECT_TRUE(Contains(ReadLines(log), "autostart-id none"));
    AskToShutDown();
    EXPECT_FALSE(manager.last(Kind::InteractDone)->flag);
    manager.die();
    ExpectEndsQuietly();
    const std::string logoff = std::to_string(0x80000000ull);
    EXPECT_EQ(ReadLines(log),
              (std::vector<std::string>{"autostart-id none", "started", "main query " + logoff,
                                        "second query " + logoff, "second answered 1", "main end 1",
                                        "exit-instance", "second end 1"}));
}

TEST_F(SessionProtocolTest, AWindowThatSaysNoCancelsTheLogout)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_PROBE_ANSWER", "no"}});
    AskToShutDown();
    EXPECT_TRUE(manager.last(Kind::InteractDone)->flag);
    // The manager passes the cancel on to every client, this one too.
    ASSERT_TRUE(WaitForLog("second end 0"));
    const std::vector<std::string> lines = ReadLines(log);
    EXPECT_TRUE(Contains(lines, "main end 0"));
    EXPECT_FALSE(Contains(lines, "exit-instance"));
    manager.runFor(300ms);
    EXPECT_TRUE(StillRunning());
    EXPECT_EQ(program->stderrText(), "");
}

TEST_F(SessionProtocolTest, ALogoutCancelledElsewhereGoesOn)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY);
    AskToShutDown();
    EXPECT_FALSE(manager.last(Kind::InteractDone)->flag);
    manager.cancelShutdown();
    ASSERT_TRUE(WaitForLog("second end 0"));
    EXPECT_TRUE(Contains(ReadLines(log), "main end 0"));
    // Still a client: a plain save is answered, and asks nothing.
    const std::size_t from = manager.events().size();
    manager.saveYourself(false);
    ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, kPatience, from));
    EXPECT_EQ(manager.count(Kind::InteractRequest), 1u);
    EXPECT_TRUE(StillRunning());
}

TEST_F(SessionProtocolTest, ASaveWithoutShutdownIsAnsweredAtOnceWithoutAsking)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY);
    manager.saveYourself(false);
    ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, kPatience));
    EXPECT_TRUE(manager.last(Kind::SaveDone)->flag);
    EXPECT_EQ(manager.count(Kind::InteractRequest), 0u);
    EXPECT_EQ(ReadLines(log), (std::vector<std::string>{"autostart-id none", "started"}));
}

TEST_F(SessionProtocolTest, AWindowThatNeverAnswersDoesNotHoldTheLogout)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_PROBE_ANSWER", "box"}});
    AskToShutDown();
    // The box is still open, so the window never answered: the time for an
    // answer ran out, and the logout goes on.
    EXPECT_FALSE(manager.last(Kind::InteractDone)->flag);
    EXPECT_FALSE(Contains(ReadLines(log), "second answered 1"));
    manager.die();
    ExpectEndsQuietly();
    EXPECT_TRUE(Contains(ReadLines(log), "second end 1"));
}

// How the manager lets the program interact decides what it may ask for,
// and whether a window's no can stop the logout at all.
struct InteractCase {
    const char* name;
    int style;
    const char* answer;
    bool requestsError;  // asks for an error dialog, the only kind allowed
    bool cancelled;
};

class InteractStyleTest : public SessionProtocolTest, public ::testing::WithParamInterface<InteractCase> {};

TEST_P(InteractStyleTest, TheProgramAsksOnlyForWhatTheManagerAllows)
{
    const InteractCase& c = GetParam();
    StartWithManager(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_PROBE_ANSWER", c.answer}});
    manager.saveYourself(true, c.style);
    ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, kPatience));
    EXPECT_TRUE(manager.last(Kind::SaveDone)->flag);
    // Asked either way: the windows learn the session is ending.
    EXPECT_TRUE(Contains(ReadLines(log), "second query " + std::to_string(0x80000000ull)));
    if (c.style == SmInteractStyleNone) {
        // Without interaction nothing can cancel: no request, no cancel.
        EXPECT_EQ(manager.count(Kind::InteractRequest), 0u);
        EXPECT_EQ(manager.count(Kind::InteractDone), 0u);
    } else {
        ASSERT_NE(manager.last(Kind::InteractRequest), nullptr);
        EXPECT_EQ(manager.last(Kind::InteractRequest)->flag, c.requestsError);
        ASSERT_NE(manager.last(Kind::InteractDone), nullptr);
        EXPECT_EQ(manager.last(Kind::InteractDone)->flag, c.cancelled);
    }
    EXPECT_TRUE(StillRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, InteractStyleTest,
    ::testing::Values(InteractCase{"any_yes", SmInteractStyleAny, "yes", false, false},
                      InteractCase{"errors_yes", SmInteractStyleErrors, "yes", true, false},
                      InteractCase{"errors_no", SmInteractStyleErrors, "no", true, true},
                      InteractCase{"none_no", SmInteractStyleNone, "no", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program sits in a message box's loop when the logout comes: the
// manager's connection is watched there too, and the windows answer at once.
TEST_F(SessionProtocolTest, ALogoutDuringAModalLoopIsAnsweredFromInsideIt)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_PROBE_BOX_FIRST", "1"}});
    ASSERT_TRUE(WaitForLog("second box"));
    AskToShutDown();
    EXPECT_FALSE(manager.last(Kind::InteractDone)->flag);
    // Answered by the window, not given up on.
    EXPECT_TRUE(Contains(ReadLines(log), "second answered 1"));
    manager.die();
    ExpectEndsQuietly();
}

TEST_F(SessionProtocolTest, AManagerThatVanishesLeavesTheProgramRunning)
{
    StartWithManager(KELVARO_SESSION_PROBE_BINARY);
    manager.vanish();
    manager.runFor(500ms);
    EXPECT_TRUE(StillRunning());
    EXPECT_EQ(program->stderrText(), "");
}

TEST_F(SessionProtocolTest, WithoutASessionManagerNothingIsLoadedOrConnected)
{
    Start(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_MANAGER", std::nullopt}});
    ASSERT_TRUE(WaitForLog("started"));
    manager.runFor(300ms);
    EXPECT_FALSE(manager.connected());
    EXPECT_EQ(manager.count(Kind::Registered), 0u);
    const std::string maps = MappedFiles(program->pid());
    EXPECT_EQ(maps.find("libSM"), std::string::npos);
    EXPECT_EQ(maps.find("libICE"), std::string::npos);
    EXPECT_TRUE(StillRunning());
}

TEST_F(SessionProtocolTest, ASessionManagerThatIsNotThereChangesNothing)
{
    for (const std::string address : {"local/nowhere:/tmp/.ICE-unix/kelvaro-no-such-manager",
                                      "tcp/127.0.0.1:1", "not an address at all", ""}) {
        SCOPED_TRACE(address);
        ::unlink(log.c_str());
        Start(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_MANAGER", address}});
        EXPECT_TRUE(WaitForLog("started"));
        EXPECT_TRUE(StillRunning());
        EXPECT_EQ(program->stderrText(), "");
        program.reset();
    }
}

// A socket that takes connections and never says a word: the handshake
// would wait for ever.
TEST_F(SessionProtocolTest, ASessionManagerThatNeverAnswersDoesNotHoldTheStart)
{
    const std::string path = log + ".socket";
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    char host[256] = "";
    gethostname(host, sizeof host - 1);
    Start(KELVARO_SESSION_PROBE_BINARY, {{"SESSION_MANAGER", std::string("unix/") + host + ":" + path}});
    EXPECT_TRUE(manager.waitFor([&] { return Contains(ReadLines(log), "started"); }, 2 * kPatience));
    EXPECT_TRUE(StillRunning());
    EXPECT_EQ(program->stderrText(), "");
    program.reset();
    close(listener);
    unlink(path.c_str());
}

} // namespace
