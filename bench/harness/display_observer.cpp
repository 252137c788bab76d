#include "display_observer.h"

#include <poll.h>

#include <cerrno>
#include <stdexcept>

namespace bench {

DisplayObserver::DisplayObserver(const std::string& display)
{
    std::string error;
    observer_ = kelvaro::xtest::XObserver::Connect(display, error);
    if (!observer_)
        throw std::runtime_error("the harness cannot use display " + display + ": " + error);
    connection_ = observer_->connection();

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || !damage->present)
        throw std::runtime_error("the X server on " + display + " has no DAMAGE extension");
    damageEventBase_ = damage->first_event;
    // DAMAGE answers no other request before its version is agreed.
    std::free(xcb_damage_query_version_reply(
        connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, observer_->root(), XCB_CW_EVENT_MASK, &mask);
}

void DisplayObserver::keepQueuedEvents()
{
    const Nanoseconds now = MonotonicNs();
    while (xcb_generic_event_t* raw = xcb_poll_for_queued_event(connection_)) {
        Event event;
        event.raw.reset(raw);
        event.receivedAt = now;
        queued_.push_back(std::move(event));
    }
}

DisplayObserver::Wake DisplayObserver::next(Nanoseconds deadline, int exitFd, Event& event)
{
    for (;;) {
        if (!queued_.empty()) {
            event = std::move(queued_.front());
            queued_.pop_front();
            return Wake::Event;
        }
        if (xcb_connection_has_error(connection_))
            return Wake::DisplayLost;
        xcb_flush(connection_);

        const Nanoseconds left = deadline - MonotonicNs();
        if (left <= 0)
            return Wake::Timeout;
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {exitFd, POLLIN, 0}};
        const int ready = poll(fds, exitFd >= 0 ? 2 : 1, static_cast<int>((left + kMillisecond - 1) / kMillisecond));
        if (ready < 0 && errno != EINTR)
            return Wake::DisplayLost;
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0) {
            const Nanoseconds now = MonotonicNs();
            while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
                Event got;
                got.raw.reset(raw);
                got.receivedAt = now;
                queued_.push_back(std::move(got));
            }
        }
        if (queued_.empty() && exitFd >= 0 && (fds[1].revents & POLLIN))
            return Wake::ProgramEnded;
    }
}

xcb_window_t DisplayObserver::MappedWindow(const Event& event)
{
    if (event.type() != XCB_MAP_NOTIFY)
        return XCB_WINDOW_NONE;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.raw.get());
    return map->window;
}

bool DisplayObserver::isDamageNotify(const Event& event) const
{
    return event.type() == damageEventBase_ + XCB_DAMAGE_NOTIFY;
}

std::string DisplayObserver::windowName(xcb_window_t window)
{
    const kelvaro::xtest::Property name = observer_->property(window, "WM_NAME");
    keepQueuedEvents();
    return name.text();
}

void DisplayObserver::watchDamage(xcb_window_t window)
{
    damage_ = xcb_generate_id(connection_);
    xcb_damage_create(connection_, damage_, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
}

long DisplayObserver::countInk(xcb_window_t window, const Region& region)
{
    // Subtracting first means any drawing after this read brings a new event.
    xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(region.x),
                      static_cast<std::int16_t>(region.y), static_cast<std::uint16_t>(region.width),
                      static_cast<std::uint16_t>(region.height), ~0u),
        nullptr);
    keepQueuedEvents();
    if (image == nullptr)
        return -1;
    // Depth 24 in 32-bit pixels: white is all 24 colour bits set.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    const long count = xcb_get_image_data_length(image) / 4;
    long ink = 0;
    for (long i = 0; i < count; ++i)
        ink += (pixels[i] & 0xFFFFFF) != 0xFFFFFF;
    std::free(image);
    return ink;
}

void DisplayObserver::requestClose(xcb_window_t window)
{
    observer_->sendDeleteWindow(window);
    keepQueuedEvents();
}

} // namespace bench
