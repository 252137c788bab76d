// The few requests of the SYNC and MIT-SHM extensions the backend makes,
// encoded on libxcb's own request call as the extensions' protocols lay
// them out. Linked for these eight requests, libxcb-sync and libxcb-shm
// would keep 16 KiB of relocated pages dirty for the whole run.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform::x11 {

// For xcb_prefetch_extension_data and xcb_get_extension_data.
extern xcb_extension_t kSyncExtension;
extern xcb_extension_t kShmExtension;

namespace sync {

// The version the client speaks, sent once before any other SYNC request;
// the answer is discarded.
void Initialize(xcb_connection_t* connection, std::uint8_t major, std::uint8_t minor);
void CreateCounter(xcb_connection_t* connection, std::uint32_t counter, std::int64_t initial);
void SetCounter(xcb_connection_t* connection, std::uint32_t counter, std::int64_t value);
void DestroyCounter(xcb_connection_t* connection, std::uint32_t counter);

} // namespace sync

namespace shm {

// The answer is read with xcb_wait_for_reply; only whether one comes matters.
unsigned QueryVersion(xcb_connection_t* connection);
// Checked: the caller asks xcb_request_check whether the server attached it.
xcb_void_cookie_t Attach(xcb_connection_t* connection, std::uint32_t segment, std::uint32_t shmId, bool readOnly);
void Detach(xcb_connection_t* connection, std::uint32_t segment);

// A Z-pixmap image of `depth` from `segment` at `offset`, `total` pixels
// wide and high, of which the `source` rectangle is drawn at `destination`.
struct PutImage {
    std::uint32_t drawable = 0;
    std::uint32_t gc = 0;
    std::uint16_t totalWidth = 0;
    std::uint16_t totalHeight = 0;
    std::uint16_t sourceX = 0;
    std::uint16_t sourceY = 0;
    std::uint16_t sourceWidth = 0;
    std::uint16_t sourceHeight = 0;
    std::int16_t destinationX = 0;
    std::int16_t destinationY = 0;
    std::uint8_t depth = 0;
    std::uint32_t segment = 0;
    std::uint32_t offset = 0;
};
void Put(xcb_connection_t* connection, const PutImage& image);

} // namespace shm

} // namespace platform::x11
