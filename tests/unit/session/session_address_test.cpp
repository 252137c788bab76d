// Which SESSION_MANAGER addresses are worth handing to libICE: the look at
// the kernel's tables of listening sockets, against small copies of them.
#include <gtest/gtest.h>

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

struct Case {
    const char* ids;
    bool reachable;
};

class SessionAddressTest : public ::testing::TestWithParam<Case> {};

TEST_P(SessionAddressTest, OnlyAddressesThatMayLeadToAListenerAreTried)
{
    const platform::ListeningSockets listening{kUnix, kTcp, kTcp6};
    EXPECT_EQ(platform::MayReachSessionManager(GetParam().ids, listening), GetParam().reachable) << GetParam().ids;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, SessionAddressTest,
    ::testing::Values(
        // What a desktop session sets: an abstract name and a path.
        Case{"local/host:@/tmp/.ICE-unix/42,unix/host:/tmp/.ICE-unix/42", true},
        Case{"unix/host:/tmp/.ICE-unix/42", true},
        // A session that has ended: the path is left, nobody listens.
        Case{"local/host:@/tmp/.ICE-unix/7,unix/host:/tmp/.ICE-unix/7", false},
        Case{"unix/host:/tmp/.ICE-unix/99", false},
        // One live entry anywhere in the list is enough.
        Case{"unix/host:/tmp/.ICE-unix/99,tcp/localhost:1,unix/host:/tmp/.ICE-unix/42", true},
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
    EXPECT_TRUE(platform::MayReachSessionManager("unix/host:/tmp/.ICE-unix/99", none));
    EXPECT_TRUE(platform::MayReachSessionManager("tcp/localhost:1", none));
    EXPECT_FALSE(platform::MayReachSessionManager("garbage", none));
}

} // namespace
