#include "platform/backends/x11/x11_extension_requests.h"

#include <sys/uio.h>

namespace platform::x11 {

xcb_extension_t kSyncExtension = {"SYNC", 0};
xcb_extension_t kShmExtension = {"MIT-SHM", 0};

namespace {

// Every request starts with these four bytes: libxcb writes the
// extension's major opcode, the request's minor opcode and the length.
struct Header {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t length = 0;
};

template <typename Request>
unsigned SendRequest(xcb_connection_t* connection, xcb_extension_t& extension, std::uint8_t opcode, bool hasReply,
              int flags, Request& request)
{
    static_assert(sizeof(Request) % 4 == 0, "a request is whole 4-byte units");
    // libxcb uses the two entries before the request's own.
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t info{1, &extension, opcode, static_cast<std::uint8_t>(hasReply ? 0 : 1)};
    return xcb_send_request(connection, flags, parts + 2, &info);
}

// SYNC's 64-bit values go as the high half, signed, then the low half.
struct Int64 {
    std::int32_t high;
    std::uint32_t low;
};
Int64 Split(std::int64_t value)
{
    return Int64{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value)};
}

// The SYNC and MIT-SHM minor opcodes.
constexpr std::uint8_t kSyncInitialize = 0;
constexpr std::uint8_t kSyncCreateCounter = 2;
constexpr std::uint8_t kSyncSetCounter = 3;
constexpr std::uint8_t kSyncDestroyCounter = 6;
constexpr std::uint8_t kShmQueryVersion = 0;
constexpr std::uint8_t kShmAttach = 1;
constexpr std::uint8_t kShmDetach = 2;
constexpr std::uint8_t kShmPutImage = 3;

struct CounterValue {
    Header header;
    std::uint32_t counter;
    Int64 value;
};
static_assert(sizeof(CounterValue) == 16);

struct Resource {
    Header header;
    std::uint32_t id;
};
static_assert(sizeof(Resource) == 8);

} // namespace

namespace sync {

void Initialize(xcb_connection_t* connection, std::uint8_t major, std::uint8_t minor)
{
    struct {
        Header header;
        std::uint8_t major;
        std::uint8_t minor;
        std::uint8_t pad[2];
    } request{{}, major, minor, {}};
    static_assert(sizeof request == 8);
    SendRequest(connection, kSyncExtension, kSyncInitialize, true, XCB_REQUEST_DISCARD_REPLY, request);
}

void CreateCounter(xcb_connection_t* connection, std::uint32_t counter, std::int64_t initial)
{
    CounterValue request{{}, counter, Split(initial)};
    SendRequest(connection, kSyncExtension, kSyncCreateCounter, false, 0, request);
}

void SetCounter(xcb_connection_t* connection, std::uint32_t counter, std::int64_t value)
{
    CounterValue request{{}, counter, Split(value)};
    SendRequest(connection, kSyncExtension, kSyncSetCounter, false, 0, request);
}

void DestroyCounter(xcb_connection_t* connection, std::uint32_t counter)
{
    Resource request{{}, counter};
    SendRequest(connection, kSyncExtension, kSyncDestroyCounter, false, 0, request);
}

} // namespace sync

namespace shm {

unsigned QueryVersion(xcb_connection_t* connection)
{
    Header request;
    return SendRequest(connection, kShmExtension, kShmQueryVersion, true, 0, request);
}

xcb_void_cookie_t Attach(xcb_connection_t* connection, std::uint32_t segment, std::uint32_t shmId, bool readOnly)
{
    struct {
        Header header;
        std::uint32_t segment;
        std::uint32_t shmId;
        std::uint8_t readOnly;
        std::uint8_t pad[3];
    } request{{}, segment, shmId, static_cast<std::uint8_t>(readOnly ? 1 : 0), {}};
    static_assert(sizeof request == 16);
    return xcb_void_cookie_t{SendRequest(connection, kShmExtension, kShmAttach, false, XCB_REQUEST_CHECKED, request)};
}

void Detach(xcb_connection_t* connection, std::uint32_t segment)
{
    Resource request{{}, segment};
    SendRequest(connection, kShmExtension, kShmDetach, false, 0, request);
}

void Put(xcb_connection_t* connection, const PutImage& image)
{
    struct {
        Header header;
        std::uint32_t drawable;
        std::uint32_t gc;
        std::uint16_t totalWidth, totalHeight;
        std::uint16_t sourceX, sourceY, sourceWidth, sourceHeight;
        std::int16_t destinationX, destinationY;
        std::uint8_t depth, format, sendEvent, pad;
        std::uint32_t segment;
        std::uint32_t offset;
    } request{{},
              image.drawable,
              image.gc,
              image.totalWidth,
              image.totalHeight,
              image.sourceX,
              image.sourceY,
              image.sourceWidth,
              image.sourceHeight,
              image.destinationX,
              image.destinationY,
              image.depth,
              XCB_IMAGE_FORMAT_Z_PIXMAP,
              0,  // no completion event: a fence tells when the server is done
              0,
              image.segment,
              image.offset};
    static_assert(sizeof request == 40);
    SendRequest(connection, kShmExtension, kShmPutImage, false, 0, request);
}

} // namespace shm

} // namespace platform::x11
