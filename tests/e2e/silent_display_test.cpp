// A display that takes the connection and then says nothing (a hung server,
// or some other program listening where the display should be): start-up
// gives up after a bounded wait with one line naming the display and status
// 1, instead of waiting for ever with nothing on screen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "e2e_fixture.h"

namespace kelvaro::e2e {
namespace {

// A TCP listener on the loopback that the kernel completes connections to
// and that never reads or writes: X display N listens on port 6000 + N.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 4) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // The display name that reaches it; none when its port is below 6000.
    std::optional<std::string> display() const
    {
        if (port_ <= 6000)
            return std::nullopt;
        return "127.0.0.1:" + std::to_string(port_ - 6000);
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

class SilentDisplayTest : public E2eTest {};

TEST_F(SilentDisplayTest, StartupGivesUpWithOneLineNamingTheDisplay)
{
    SilentListener listener;
    const std::optional<std::string> display = listener.display();
    if (!display)
        GTEST_SKIP() << "the loopback gave a port no display number reaches";
    KelvaroInstance* app = launch({{"DISPLAY", display}});
    ASSERT_TRUE(app);
    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(std::chrono::seconds(40)));
    ASSERT_TRUE(status) << "still waiting for a display that never answers";
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_EQ(status->code, 1);
    const std::vector<std::string> lines = app->process().stderrLines();
    ASSERT_EQ(lines.size(), 1u) << app->process().stderrText();
    EXPECT_NE(lines[0].find("\"" + *display + "\" did not answer"), std::string::npos) << lines[0];
}

} // namespace
} // namespace kelvaro::e2e
