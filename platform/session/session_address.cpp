#include "platform/session/session_address.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// How long a TCP connect to this machine may take before it counts as
// leading nowhere; a local listener answers at once.
constexpr int kConnectMs = 1000;

enum class Reach { No, Maybe };

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A non-blocking connect, waited for at most kConnectMs.
Reach Connect(int family, const sockaddr* address, socklen_t length)
{
    Socket socket(::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        return Reach::Maybe;
    if (connect(socket.get(), address, length) == 0)
        return Reach::Maybe;
    // A listener whose queue is full is there all the same.
    if (errno == EAGAIN)
        return Reach::Maybe;
    if (errno != EINPROGRESS)
        return Reach::No;
    pollfd one{socket.get(), POLLOUT, 0};
    if (poll(&one, 1, kConnectMs) <= 0)
        return Reach::No;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        return Reach::No;
    return Reach::Maybe;
}

// A socket path, or with a leading '@' a name in the abstract namespace.
Reach ReachUnix(std::string_view path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return Reach::No;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path.front() == '@')
        address.sun_path[0] = '\0';
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                               (path.front() == '@' ? 0 : 1));
    return Connect(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool IsThisMachine(const std::string& host)
{
    if (host == "localhost")
        return true;
    char name[256] = "";
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

Reach ReachTcp(const std::string& host, const std::string& port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) {
        // A name: only this machine's is looked up here, from its own
        // tables; another host's is libICE's to resolve and try.
        if (!IsThisMachine(host))
            return Reach::Maybe;
        hints.ai_flags = AI_NUMERICSERV;
        if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
            return Reach::Maybe;
    }
    Reach reach = Reach::No;
    for (const addrinfo* entry = found; entry != nullptr && reach == Reach::No; entry = entry->ai_next)
        reach = Connect(entry->ai_family, entry->ai_addr, entry->ai_addrlen);
    freeaddrinfo(found);
    return reach;
}

Reach ReachEntry(std::string_view entry)
{
    const std::size_t slash = entry.find('/');
    if (slash == std::string_view::npos)
        return Reach::No;
    const std::string_view transport = entry.substr(0, slash);
    const std::string_view rest = entry.substr(slash + 1);
    if (transport == "local" || transport == "unix") {
        const std::size_t colon = rest.find(':');
        return colon == std::string_view::npos ? Reach::No : ReachUnix(rest.substr(colon + 1));
    }
    if (transport == "tcp" || transport == "inet" || transport == "inet6") {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon + 1 == rest.size())
            return Reach::No;
        std::string host(rest.substr(0, colon));
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
            host = host.substr(1, host.size() - 2);
        return ReachTcp(host, std::string(rest.substr(colon + 1)));
    }
    return Reach::Maybe;
}

} // namespace

bool MayReachSessionManager(std::string_view networkIds)
{
    while (!networkIds.empty()) {
        const std::size_t comma = networkIds.find(',');
        if (ReachEntry(networkIds.substr(0, comma)) == Reach::Maybe)
            return true;
        if (comma == std::string_view::npos)
            break;
        networkIds.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace platform
