// Closed standard streams are opened on /dev/null before anything else can
// take their descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/standard_streams.h"

namespace {

// Which of descriptors 0-2 a child closes before the call.
struct ClosedCase {
    bool closeIn, closeOut, closeErr;
    const char* name;
};

bool IsDevNull(int fd)
{
    struct stat seen {}, null {};
    return fstat(fd, &seen) == 0 && stat("/dev/null", &null) == 0 && seen.st_rdev == null.st_rdev &&
           S_ISCHR(seen.st_mode);
}

// Runs the call in a child and checks there; the exit status says what failed.
int RunInChild(const ClosedCase& c, const struct stat (&before)[3])
{
    const pid_t pid = fork();
    if (pid == 0) {
        const bool closed[3] = {c.closeIn, c.closeOut, c.closeErr};
        for (int fd = 0; fd < 3; ++fd)
            if (closed[fd])
                close(fd);
        if (!platform::OpenClosedStandardStreams())
            _exit(10);
        for (int fd = 0; fd < 3; ++fd) {
            if (fcntl(fd, F_GETFD) == -1)
                _exit(20 + fd);  // still closed
            if (closed[fd] && !IsDevNull(fd))
                _exit(30 + fd);  // opened on something else
            struct stat now {};
            fstat(fd, &now);
            if (!closed[fd] && (now.st_ino != before[fd].st_ino || now.st_dev != before[fd].st_dev))
                _exit(40 + fd);  // an open one was replaced
        }
        // The next file opened takes a number above them.
        if (open("/dev/null", O_RDONLY) < 3)
            _exit(50);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class StandardStreamsTest : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(StandardStreamsTest, ClosedOnesAreOpenedOnDevNullAndOpenOnesKept)
{
    struct stat before[3] {};
    for (int fd = 0; fd < 3; ++fd)
        ASSERT_EQ(fstat(fd, &before[fd]), 0) << "the test runner has descriptor " << fd << " closed";
    EXPECT_EQ(RunInChild(GetParam(), before), 0);
}

INSTANTIATE_TEST_SUITE_P(Closed, StandardStreamsTest,
                         ::testing::Values(ClosedCase{false, false, false, "none"},
                                           ClosedCase{false, false, true, "stderr"},
                                           ClosedCase{true, false, false, "stdin"},
                                           ClosedCase{false, true, true, "stdout_and_stderr"},
                                           ClosedCase{true, true, true, "all_three"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
