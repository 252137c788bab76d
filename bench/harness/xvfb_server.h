// A private X server for one program under test: Xvfb on the first free
// display of a range, ready when it says so through -displayfd, and gone
// when this object is.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

class XvfbServer {
public:
    // Starts Xvfb on the first display in [first, last] it can take. Throws
    // std::runtime_error when none works.
    XvfbServer(int first, int last);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    // Tries one display number; false when Xvfb could not take it.
    bool tryStart(int number);

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace bench
