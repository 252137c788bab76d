// Which SESSION_MANAGER addresses are worth handing to libICE: the look at
// the kernel's tables of listening sockets, against small copies of them.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "platform/session/session_address.h"

namespace {

constexpr std::string_view kUnix =
    "Num       RefCount Protocol Flags    Type St Inode Path\n"
    "0000000000000000: 00000002 00000000 00010000 0001 01 1001 @/tmp/.ICE-unix/42\n"
    "0000000000000000: 00000002 00000000 00010000 0001 01 1002 /tmp/.ICE-unix/42\n"
    "0000000000000000: 00000003 00000000 00000000 0001 03 1003 /tmp/.ICE-unix/7\n"
    "0000000000000000: 00000003 00000000 00000000 0001 03 1004\n";
constexpr std::string_view kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 2001\n"
    "   1: 0100007F:1F91 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 2002\n";
constexpr std::string_view kTcp6 =
    "  sl  local_address                         remote_address                        st\n"
    "   0: 00000000000000000000000001000000:1F92 00000000000000000000000000000000:0000 0A\n";

// "HOST" in a case stands for this machine's name.
struct Case {
    const char* ids;
    bool reachable;
};

std::string WithHostName(std::string ids)
{
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    for (std::size_t at; (at = ids.find("HOST")) != std::string::npos;)
        ids.replace(at, 4, name);
    return ids;
}

class SessionAddressTest : public ::testing::TestWithParam<Case> {};

TEST_P(SessionAddressTest, OnlyAddressesThatMayLeadToAListenerAreTried)
{
    const platform::ListeningSockets listening{kUnix, kTcp, kTcp6};
    const std::string ids = WithHostName(GetParam().ids);
    EXPECT_EQ(platform::MayReachSessionManager(ids, listening), GetParam().reachable) << ids;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionAddressTest,
    ::testing::Values(
        // What a desktop session sets: an abstract name and a path.
        Case{"local/HOST:@/tmp/.ICE-unix/42,unix/HOST:/tmp/.ICE-unix/42", true},
        Case{"unix/HOST:/tmp/.ICE-unix/42", true},
        Case{"unix/:/tmp/.ICE-unix/42", true},
        // A socket path on another machine is out of reach.
        Case{"unix/elsewhere.example.org:/tmp/.ICE-unix/42", false},
        // A session that has ended: the path is left, nobody listens.
        Case{"local/HOST:@/tmp/.ICE-unix/7,unix/HOST:/tmp/.ICE-unix/7", false},
        Case{"unix/HOST:/tmp/.ICE-unix/99", false},
        // One live entry anywhere in the list is enough.
        Case{"unix/HOST:/tmp/.ICE-unix/99,tcp/localhost:1,unix/HOST:/tmp/.ICE-unix/42", true},
        // Ports on this machine: listening, only connected, or none.
        Case{"tcp/127.0.0.1:8080", true},
        Case{"inet/localhost:8081", false},
        Case{"inet6/[::1]:8082", true},
        Case{"tcp/127.0.0.1:1", false},
        Case{"tcp/127.0.0.1:http", false},
        Case{"tcp/127.0.0.1:70000", false},
        // Another machine's ports, or another transport: libICE decides.
        Case{"tcp/manager.example.org:5000", true},
        Case{"decnet/host:thing", true},
        // Nothing that parses.
        Case{"not an address at all", false},
        Case{"local/no-colon", false},
        Case{",,,", false},
        Case{"", false}));

TEST(SessionAddress, TablesThatCannotBeReadLeaveTheDecisionToLibIce)
{
    const platform::ListeningSockets none{{}, {}, {}};
    EXPECT_TRUE(platform::MayReachSessionManager(WithHostName("unix/HOST:/tmp/.ICE-unix/99"), none));
    EXPECT_TRUE(platform::MayReachSessionManager("tcp/localhost:1", none));
    EXPECT_FALSE(platform::MayReachSessionManager("garbage", none));
}

} // namespace
