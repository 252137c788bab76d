// A System V shared memory segment attached to the X server, through which
// images reach the server without being copied into the socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace platform::x11 {

class ShmSegment {
public:
    // Why Create made none: this process could not have the memory (a
    // memory limit, too many segments), which a smaller frame may not meet,
    // or the server would not attach it, which holds for good.
    enum class Refusal { Memory, Server };

    // Null when the memory cannot be made or the server will not attach it
    // (a remote server, or one that may not share memory with us); `why`,
    // where given, says which.
    static std::unique_ptr<ShmSegment> Create(xcb_connection_t* connection, std::size_t bytes,
                                              Refusal* why = nullptr);
    ~ShmSegment();

    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    xcb_shm_seg_t id() const { return id_; }

private:
    ShmSegment(xcb_connection_t* connection, xcb_shm_seg_t id, std::uint8_t* data, std::size_t size);

    xcb_connection_t* connection_;
    xcb_shm_seg_t id_;
    std::uint8_t* data_;
    std::size_t size_;
};

// Whether the server offers MIT-SHM at all.
bool ServerHasShm(xcb_connection_t* connection);

} // namespace platform::x11
