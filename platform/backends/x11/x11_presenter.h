// Puts damaged parts of a surface's Bitmap into its X window: through a
// shared memory segment where the server allows one, otherwise with
// PutImage requests cut into bands below the maximum request length. A band
// in the server's own layout is written to the socket straight from the
// bitmap: while nothing else is sent, the presenter holds the socket's
// write side between presents (XCB takes it back for its next request), so
// no byte of it is copied on our side or into XCB's queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <sys/uio.h>

#include <xcb/xcb.h>

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"
#include "platform/backends/x11/x11_pixel_format.h"
#include "platform/backends/x11/x11_shm_segment.h"

namespace platform::x11 {

// What the presenter keeps per window between presents.
struct SurfaceImage {
    std::unique_ptr<ShmSegment> segment;
    int segmentWidth = 0; // the row layout the segment was written with
    // The server may still be reading `inFlight` of the segment until it
    // answers `fence`, a request sent after the last image.
    bool fencePending = false;
    xcb_get_input_focus_cookie_t fence{};
    RECT inFlight{};
    // The size of a segment this process could not have; only a smaller
    // frame asks for one again, so a frame too large for memory does not
    // try at every present.
    std::size_t refusedBytes = 0;
};

class Presenter {
public:
    enum class Transport { PutImage, SharedMemory };

    // Areas smaller than this go by PutImage even when memory is shared. A
    // window's segment is the size of its whole frame; it goes once the
    // frame is smaller than this, and is made again smaller once the frame
    // needs less than half of it.
    static constexpr std::size_t kSharedMemoryThreshold = 64 * 1024;
    // A request sent from the bitmap is one piece per row; the system's
    // writev takes at most 1024 pieces at once.
    static constexpr std::size_t kMaxRowsPerRequest = 512;

    // `drawable` is any window on the screen, for the graphics context;
    // `maxRequestBytes` is the largest request the server takes. Whether the
    // server shares memory is asked only once a frame is large enough to use
    // it.
    Presenter(xcb_connection_t* connection, xcb_drawable_t drawable, const PixelFormat& format,
              std::size_t maxRequestBytes, Transport preferred);
    ~Presenter();

    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Shows `damage` (clipped to the bitmap) of `pixels` in `window`. False
    // when not even one row's worth of memory to send it could be had.
    bool present(xcb_window_t window, const Bitmap& pixels, const RECT& damage, SurfaceImage& image);
    // Drops the window's segment; the server keeps its own attachment until
    // it has read every image sent before.
    void release(SurfaceImage& image);

    // SharedMemory until the server turns out to have no MIT-SHM or a
    // segment fails to attach, then PutImage for good.
    Transport transport() const { return transport_; }
    // How many image requests the last present sent; more than one means
    // the damage was cut into bands.
    int requestsInLastPresent() const { return requestsInLastPresent_; }

private:
    bool presentShared(xcb_window_t window, const Bitmap& pixels, const RECT& damage, SurfaceImage& image);
    bool presentBands(xcb_window_t window, const Bitmap& pixels, const RECT& damage);
    // One PutImage of `band` of a bitmap in the server's layout, its rows
    // read from the bitmap where they lie.
    // False when the request's list of pieces cannot be had.
    bool putRows(xcb_window_t window, const Bitmap& pixels, const RECT& band);
    // Writes pieces_[first..] as `requests` requests on the socket's write
    // side, taken from XCB if it has it; false where XCB would not give it.
    bool writeOwn(std::size_t first, std::uint64_t requests);
    static void giveSocketBack(void* presenter);
    // Room in scratch_ for `rows` converted rows of `rowBytes`, or for as
    // few as memory allows down to one; how many rows it holds, 0 for none.
    LONG scratchRows(LONG rows, std::size_t rowBytes);
    void settle(SurfaceImage& image, bool wait);
    // Bytes of the whole of `pixels` in the server's layout.
    std::size_t frameBytes(const Bitmap& pixels) const;
    std::size_t rowBytesOf(int width) const
    {
        return direct_ ? static_cast<std::size_t>(width < 0 ? 0 : width) * sizeof(Pixel) : RowBytes(format_, width);
    }

    xcb_connection_t* connection_;
    xcb_gcontext_t gc_;
    PixelFormat format_;
    std::size_t maxRequestBytes_;
    Transport transport_;
    bool direct_;  // the server's layout is the bitmap's
    int requestsInLastPresent_ = 0;
    bool serverAsked_ = false;  // whether MIT-SHM was asked for yet
    // Rows of a format other than the bitmap's, converted on their way out.
    std::vector<std::uint8_t> scratch_;
    // The pieces of a request sent from the bitmap, kept so a present
    // allocates nothing once it has sent its largest band.
    std::vector<iovec> pieces_;
    // Whether we hold the socket's write side, the sequence number of the
    // last request on it, and that of the last request sent that has a
    // reply: XCB tells replies and events apart by 16-bit sequence numbers,
    // so one of ours that has a reply goes first after each take and at
    // least every kRepliedEvery requests. The socket is taken only once two
    // images went with no other request between them, since a take while
    // XCB is busy costs a write of its own and that reply.
    bool ownsSocket_ = false;
    bool quiet_ = false;
    std::uint64_t lastOwnRequest_ = 0;  // our last image's sequence number; 0 for none known
    std::uint64_t sequence_ = 0;
    std::uint64_t lastReplied_ = 0;
    static constexpr std::uint64_t kRepliedEvery = 1 << 15;
};

} // namespace platform::x11
