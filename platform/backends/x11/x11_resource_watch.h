// The root's RESOURCE_MANAGER, read once for everything that follows it (the
// desktop's scale, the pointer's theme) and only as often as it changes: a
// change the server reports marks it for reading when the events that came
// are all handled, however many came. Any client may write the property, so
// the read is bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

namespace platform::x11 {

// What the platform takes from the X resources; each value trimmed, the
// last line naming it winning; none where no line names it.
struct DesktopResources {
    std::optional<std::string> xftDpi;       // Xft.dpi
    std::optional<std::string> cursorTheme;  // Xcursor.theme
    std::optional<std::string> cursorSize;   // Xcursor.size

    bool operator==(const DesktopResources&) const = default;
};

DesktopResources ParseDesktopResources(std::string_view text);

// The part of a property read up to a bound that counts: all of it where
// nothing was left unread, else up to its last whole line (a line cut in
// two could read as another value).
std::string_view WholeLines(std::string_view text, bool cut);

class ResourceWatch {
public:
    // The most of the property read, in bytes: far more than any desktop
    // writes, far less than a client may.
    static constexpr std::uint32_t kMaxBytes = 64 * 1024;

    // Sends the read; its answer is taken by hear().
    void ask(xcb_connection_t* connection, xcb_window_t root);
    void hear();
    // The server reported a change in an event with `sequence`: unless the
    // read asked last was handled after it, the property is read again.
    void changed(std::uint32_t sequence);
    bool due() const { return due_; }

    const DesktopResources& current() const { return current_; }
    // How often the property has been read, for tests and diagnostics.
    std::uint64_t reads() const { return reads_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::optional<xcb_get_property_cookie_t> request_;
    std::optional<std::uint32_t> readSequence_;
    bool due_ = false;
    DesktopResources current_;
    std::uint64_t reads_ = 0;
};

} // namespace platform::x11
