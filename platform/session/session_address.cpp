#include "platform/session/session_address.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <unistd.h>

namespace platform {
namespace {

// The kernel's flag for a socket that accepts connections.
constexpr unsigned long kAcceptsConnections = 0x00010000;
// The TCP state LISTEN in /proc/net/tcp.
constexpr std::string_view kTcpListen = "0A";

enum class Reach { No, Maybe };

// The next whitespace-separated field of `line`, which loses it.
std::string_view NextField(std::string_view& line)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

template <typename Visit>
void ForEachLine(std::string_view table, Visit visit)
{
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        visit(table.substr(0, end));
        if (end == std::string_view::npos)
            break;
        table.remove_prefix(end + 1);
    }
}

// "Num RefCount Protocol Flags Type St Inode Path": a listening socket
// bound to `path` (an abstract name written with a leading '@').
Reach ReachUnix(std::string_view path, std::string_view table)
{
    if (path.empty())
        return Reach::No;
    if (table.empty())
        return Reach::Maybe;
    Reach reach = Reach::No;
    ForEachLine(table, [&](std::string_view line) {
        NextField(line);
        NextField(line);
        NextField(line);
        const std::string_view flags = NextField(line);
        for (int skip = 0; skip < 3; ++skip)
            NextField(line);
        const std::string_view bound = NextField(line);
        unsigned long value = 0;
        if (std::from_chars(flags.data(), flags.data() + flags.size(), value, 16).ec == std::errc{} &&
            (value & kAcceptsConnections) && bound == path)
            reach = Reach::Maybe;
    });
    return reach;
}

// "sl local_address rem_address st ...", the local address as HEX:PORT.
bool ListensOnPort(std::string_view table, unsigned port)
{
    bool found = false;
    ForEachLine(table, [&](std::string_view line) {
        NextField(line);
        const std::string_view local = NextField(line);
        NextField(line);
        const std::string_view state = NextField(line);
        const std::size_t colon = local.rfind(':');
        unsigned value = 0;
        if (colon != std::string_view::npos && state == kTcpListen &&
            std::from_chars(local.data() + colon + 1, local.data() + local.size(), value, 16).ec == std::errc{} &&
            value == port)
            found = true;
    });
    return found;
}

bool IsHostName(std::string_view host)
{
    char name[256] = "";
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

bool IsThisMachine(std::string_view host)
{
    return host == "localhost" || host == "::1" || host.starts_with("127.") || IsHostName(host);
}

Reach ReachTcp(std::string_view host, std::string_view port, const ListeningSockets& listening)
{
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc{} || end != port.data() + port.size() || number == 0 || number > 65535)
        return Reach::No;
    // Another machine's ports are not in this one's tables.
    if (!IsThisMachine(host) || (listening.tcp.empty() && listening.tcp6.empty()))
        return Reach::Maybe;
    return ListensOnPort(listening.tcp, number) || ListensOnPort(listening.tcp6, number) ? Reach::Maybe
                                                                                          : Reach::No;
}

Reach ReachEntry(std::string_view entry, const ListeningSockets& listening)
{
    const std::size_t slash = entry.find('/');
    if (slash == std::string_view::npos)
        return Reach::No;
    const std::string_view transport = entry.substr(0, slash);
    const std::string_view rest = entry.substr(slash + 1);
    if (transport == "local" || transport == "unix") {
        // libICE takes a socket path only on the machine it names, and a
        // manager names it as gethostname() does.
        const std::size_t colon = rest.find(':');
        if (colon == std::string_view::npos)
            return Reach::No;
        const std::string_view host = rest.substr(0, colon);
        if (!host.empty() && !IsHostName(host))
            return Reach::No;
        return ReachUnix(rest.substr(colon + 1), listening.unixSockets);
    }
    if (transport == "tcp" || transport == "inet" || transport == "inet6") {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos)
            return Reach::No;
        std::string_view host = rest.substr(0, colon);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        return ReachTcp(host, rest.substr(colon + 1), listening);
    }
    return Reach::Maybe;
}

std::string ReadTable(const char* path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

bool MayReachSessionManager(std::string_view networkIds, const ListeningSockets& listening)
{
    while (!networkIds.empty()) {
        const std::size_t comma = networkIds.find(',');
        if (ReachEntry(networkIds.substr(0, comma), listening) == Reach::Maybe)
            return true;
        if (comma == std::string_view::npos)
            break;
        networkIds.remove_prefix(comma + 1);
    }
    return false;
}

bool MayReachSessionManager(std::string_view networkIds)
{
    const std::string unixSockets = ReadTable("/proc/net/unix");
    const std::string tcp = ReadTable("/proc/net/tcp");
    const std::string tcp6 = ReadTable("/proc/net/tcp6");
    return MayReachSessionManager(networkIds, ListeningSockets{unixSockets, tcp, tcp6});
}

} // namespace platform
