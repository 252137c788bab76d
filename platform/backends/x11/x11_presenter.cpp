#include "platform/backends/x11/x11_presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <xcb/shm.h>
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include "platform/api/rect.h"

namespace platform::x11 {

namespace {

// A PutImage request's fixed part, before the image data.
constexpr std::size_t kPutImageHeaderBytes = 24;

} // namespace

Presenter::Presenter(xcb_connection_t* connection, xcb_drawable_t drawable, const PixelFormat& format,
                     std::size_t maxRequestBytes, Transport preferred)
    : connection_(connection)
    , gc_(xcb_generate_id(connection))
    , format_(format)
    , maxRequestBytes_(maxRequestBytes)
    , transport_(preferred)
    , direct_(MatchesBitmapLayout(format))
{
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, drawable, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

// Freeing the context is an XCB request, so XCB has the socket back
// before the presenter goes.
Presenter::~Presenter() { xcb_free_gc(connection_, gc_); }

bool Presenter::present(xcb_window_t window, const Bitmap& pixels, const RECT& damage, SurfaceImage& image)
{
    requestsInLastPresent_ = 0;
    // A frame too small ever to share memory keeps no segment: one made for
    // a larger frame (a maximised window since restored) would stay mapped.
    if (image.segment && frameBytes(pixels) < kSharedMemoryThreshold)
        release(image);
    const RECT area = Intersect(damage, pixels.bounds());
    if (IsEmpty(area))
        return true;
    // Shared memory pays off for large areas only: its completion check costs
    // a round trip, and so a second wake-up, where a small image goes in one
    // request that needs no answer.
    const std::size_t bytes = rowBytesOf(Width(area)) * static_cast<std::size_t>(Height(area));
    if (transport_ == Transport::SharedMemory && bytes >= kSharedMemoryThreshold) {
        if (!std::exchange(serverAsked_, true) && !ServerHasShm(connection_))
            transport_ = Transport::PutImage;
        else if (presentShared(window, pixels, area, image))
            return true;
    }
    return presentBands(window, pixels, area);
}

bool Presenter::presentShared(xcb_window_t window, const Bitmap& pixels, const RECT& area, SurfaceImage& image)
{
    const std::size_t rowBytes = rowBytesOf(pixels.width());
    const std::size_t needed = frameBytes(pixels);
    // Made again for a new row layout, a larger frame, or a frame that now
    // needs less than half of it, so the memory follows the frame down.
    if (!image.segment || image.segmentWidth != pixels.width() || image.segment->size() < needed ||
        image.segment->size() / 2 > needed) {
        release(image);
        if (image.refusedBytes != 0 && needed >= image.refusedBytes)
            return false;
        ShmSegment::Refusal why = ShmSegment::Refusal::Server;
        image.segment = ShmSegment::Create(connection_, needed, &why);
        image.segmentWidth = pixels.width();
        image.refusedBytes = 0;
        if (!image.segment) {
            // A server that shares no memory with us never will: every later
            // present uses PutImage. Memory this process cannot have (a
            // limit on its address space) is asked for again only for a
            // smaller frame; until then this one goes by PutImage.
            if (why == ShmSegment::Refusal::Server)
                transport_ = Transport::PutImage;
            else
                image.refusedBytes = needed;
            return false;
        }
    }

    // Rows the server may still be reading must not change under it.
    settle(image, !IsEmpty(Intersect(image.inFlight, area)));

    const std::size_t pixelBytes = BytesPerPixel(format_);
    for (LONG y = area.top; y < area.bottom; ++y) {
        std::uint8_t* out = image.segment->data() + static_cast<std::size_t>(y) * rowBytes +
                            static_cast<std::size_t>(area.left) * pixelBytes;
        EncodeRow(pixels.row(y) + area.left, Width(area), format_, out);
    }
    xcb_shm_put_image(connection_, window, gc_, static_cast<std::uint16_t>(pixels.width()),
                      static_cast<std::uint16_t>(pixels.height()), static_cast<std::uint16_t>(area.left),
                      static_cast<std::uint16_t>(area.top), static_cast<std::uint16_t>(Width(area)),
                      static_cast<std::uint16_t>(Height(area)), static_cast<std::int16_t>(area.left),
                      static_cast<std::int16_t>(area.top), format_.depth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                      /*send_event=*/0, image.segment->id(), 0);
    requestsInLastPresent_ = 1;

    // A fresh fence covers this image and every earlier one.
    if (image.fencePending)
        xcb_discard_reply(connection_, image.fence.sequence);
    image.fence = xcb_get_input_focus(connection_);
    image.fencePending = true;
    image.inFlight = Union(image.inFlight, area);
    return true;
}

std::size_t Presenter::frameBytes(const Bitmap& pixels) const
{
    return rowBytesOf(pixels.width()) * static_cast<std::size_t>(pixels.height());
}

bool Presenter::presentBands(xcb_window_t window, const Bitmap& pixels, const RECT& area)
{
    const int width = Width(area);
    const std::size_t rowBytes = rowBytesOf(width);
    const std::size_t budget =
        maxRequestBytes_ > kPutImageHeaderBytes ? maxRequestBytes_ - kPutImageHeaderBytes : rowBytes;
    // A bitmap in the server's own layout goes out as it lies: each row of
    // the band is one piece of the request, read by XCB straight from the
    // bitmap, so nothing is copied on our side.
    const bool direct = direct_;
    const std::size_t rowLimit = direct ? kMaxRowsPerRequest : SIZE_MAX;
    LONG rowsPerBand = static_cast<LONG>(std::clamp<std::size_t>(budget / rowBytes, 1, rowLimit));
    // Converted rows need room of their own: bands as large as memory allows.
    if (!direct)
        rowsPerBand = scratchRows(std::min(rowsPerBand, Height(area)), rowBytes);
    if (rowsPerBand == 0)
        return false;

    for (LONG top = area.top; top < area.bottom; top += rowsPerBand) {
        const LONG rows = std::min(rowsPerBand, area.bottom - top);
        if (direct) {
            if (!putRows(window, pixels, RECT{area.left, top, area.right, top + rows}))
                return false;
        } else {
            const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
            for (LONG r = 0; r < rows; ++r)
                EncodeRow(pixels.row(top + r) + area.left, width, format_,
                          scratch_.data() + static_cast<std::size_t>(r) * rowBytes);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(area.left),
                          static_cast<std::int16_t>(top), 0, format_.depth, static_cast<std::uint32_t>(bytes),
                          scratch_.data());
        }
        ++requestsInLastPresent_;
    }
    return true;
}

LONG Presenter::scratchRows(LONG rows, std::size_t rowBytes)
{
    for (; rows > 0; rows /= 2) {
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(rows);
        try {
            if (scratch_.size() < bytes)
                scratch_.resize(bytes);
            return rows;
        } catch (const std::bad_alloc&) {
            // Half as many rows a band, down to one.
        }
    }
    return 0;
}

bool Presenter::putRows(xcb_window_t window, const Bitmap& pixels, const RECT& band)
{
    // A PutImage as XCB's own would build it, with the image as one piece
    // per row, or one for a band of whole rows. Pieces 0 and 1 are for a
    // GetInputFocus in front where one is due on our own socket, or for
    // XCB's header where XCB sends it.
    xcb_put_image_request_t request{};
    request.major_opcode = XCB_PUT_IMAGE;
    request.format = XCB_IMAGE_FORMAT_Z_PIXMAP;
    request.drawable = window;
    request.gc = gc_;
    request.width = static_cast<std::uint16_t>(Width(band));
    request.height = static_cast<std::uint16_t>(Height(band));
    request.dst_x = static_cast<std::int16_t>(band.left);
    request.dst_y = static_cast<std::int16_t>(band.top);
    request.left_pad = 0;
    request.depth = format_.depth;

    const std::size_t rows = static_cast<std::size_t>(Height(band));
    const std::size_t rowBytes = static_cast<std::size_t>(Width(band)) * sizeof(Pixel);
    // Rows of whole 32-bit pixels need no padding; the band is within the
    // request limit, so its length in words fits.
    request.length = static_cast<std::uint16_t>((sizeof request + rows * rowBytes) / 4);
    const bool wholeRows = Width(band) == pixels.width();
    try {
        pieces_.resize(3 + (wholeRows ? 1 : rows));
    } catch (const std::bad_alloc&) {
        return false;
    }
    pieces_[2] = iovec{&request, sizeof request};
    // Only read; the interfaces take the pieces as mutable.
    auto* row = const_cast<Pixel*>(pixels.row(band.top) + band.left);
    if (wholeRows) {
        pieces_[3] = iovec{row, rows * rowBytes};
    } else {
        for (std::size_t r = 0; r < rows; ++r, row += pixels.width())
            pieces_[3 + r] = iovec{row, rowBytes};
    }
    if ((ownsSocket_ || quiet_) && writeOwn(2, 1))
        return true;
    const xcb_protocol_request_t info{pieces_.size() - 2, nullptr, XCB_PUT_IMAGE, 1};
    const std::uint64_t sent = xcb_send_request64(connection_, 0, pieces_.data() + 2, &info);
    // Nothing else was sent since our last image: the connection is quiet
    // enough for the socket to be worth taking.
    quiet_ = sent != 0 && lastOwnRequest_ != 0 && sent == lastOwnRequest_ + 1;
    lastOwnRequest_ = sent;
    return true;
}

bool Presenter::writeOwn(std::size_t first, std::uint64_t requests)
{
    if (!ownsSocket_) {
        std::uint64_t sent = 0;
        if (!xcb_take_socket(connection_, &Presenter::giveSocketBack, this, 0, &sent))
            return false;
        ownsSocket_ = true;
        sequence_ = sent;
        lastReplied_ = 0;  // a reply is due first
    }
    // A GetInputFocus, whose reply nobody waits for.
    static const xcb_get_input_focus_request_t kFocus{XCB_GET_INPUT_FOCUS, 0, 1};
    const bool replyDue = lastReplied_ == 0 || sequence_ - lastReplied_ >= kRepliedEvery;
    if (replyDue) {
        --first;
        pieces_[first] = iovec{const_cast<xcb_get_input_focus_request_t*>(&kFocus), sizeof kFocus};
        ++requests;
    }
    const int count = static_cast<int>(pieces_.size() - first);
    if (!xcb_writev(connection_, pieces_.data() + first, count, requests))
        return true;  // the connection is lost: nothing more goes either way
    if (replyDue) {
        lastReplied_ = sequence_ + 1;
        xcb_discard_reply64(connection_, lastReplied_);
    }
    sequence_ += requests;
    lastOwnRequest_ = sequence_;
    return true;
}

void Presenter::giveSocketBack(void* presenter)
{
    // Every byte was written as it was sent: nothing waits to go out. XCB
    // has requests of its own to send now, so images go through XCB again
    // until two come with nothing between them.
    auto* self = static_cast<Presenter*>(presenter);
    self->ownsSocket_ = false;
    self->quiet_ = false;
    self->lastOwnRequest_ = 0;
}

void Presenter::settle(SurfaceImage& image, bool wait)
{
    if (!image.fencePending)
        return;
    void* reply = nullptr;
    if (wait) {
        reply = xcb_get_input_focus_reply(connection_, image.fence, nullptr);
    } else if (!xcb_poll_for_reply(connection_, image.fence.sequence, &reply, nullptr)) {
        return;
    }
    std::free(reply);
    image.fencePending = false;
    image.inFlight = RECT{};
}

void Presenter::release(SurfaceImage& image)
{
    if (image.fencePending) {
        xcb_discard_reply(connection_, image.fence.sequence);
        image.fencePending = false;
    }
    image.inFlight = RECT{};
    image.segment.reset();
}

} // namespace platform::x11
