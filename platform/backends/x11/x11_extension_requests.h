// The few requests of the SYNC, MIT-SHM, RandR and Xinerama extensions the
// backend makes, encoded on libxcb's own request call as the extensions'
// protocols lay them out. Linked for these thirteen requests, their four
// libraries would keep 32 KiB of relocated pages dirty for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace platform::x11 {

// For xcb_prefetch_extension_data and xcb_get_extension_data.
extern xcb_extension_t kSyncExtension;
extern xcb_extension_t kShmExtension;
extern xcb_extension_t kRandrExtension;
extern xcb_extension_t kXineramaExtension;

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

// Requests with an answer return their sequence number; the answer is read
// with xcb_wait_for_reply, in the layout of xcb/randr.h and xcb/xinerama.h.
namespace randr {

unsigned QueryVersion(xcb_connection_t* connection, std::uint32_t major, std::uint32_t minor);
unsigned GetMonitors(xcb_connection_t* connection, xcb_window_t window, bool active);
void SelectInput(xcb_connection_t* connection, xcb_window_t window, std::uint16_t notices);

// A monitor of a GetMonitors answer.
struct MonitorInfo {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool primary = false;
};
// The monitors of a GetMonitors answer (`length` its bytes in all), as far
// as they lie inside it.
std::vector<MonitorInfo> Monitors(const void* reply, std::size_t length);

} // namespace randr

namespace xinerama {

unsigned IsActive(xcb_connection_t* connection);
unsigned QueryScreens(xcb_connection_t* connection);

struct ScreenInfo {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};
// The screens of a QueryScreens answer (`length` its bytes in all), as far
// as they lie inside it.
std::vector<ScreenInfo> Screens(const void* reply, std::size_t length);

} // namespace xinerama

} // namespace platform::x11
