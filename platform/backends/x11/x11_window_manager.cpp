#include "platform/backends/x11/x11_window_manager.h"

#include <cstdlib>

#include <xcb/xcb_icccm.h>

#include "platform/backends/x11/x11_ewmh.h"

namespace platform::x11 {

namespace {

// A window another client may hand us as a manager's: it must be someone
// else's, since changing its event mask replaces ours on it.
bool IsForeign(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    return window != XCB_WINDOW_NONE && window != root && !IsOwnWindow(connection, window);
}

void WatchForDestruction(xcb_connection_t* connection, xcb_window_t window)
{
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

bool IsOwnWindow(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

ManagerProbe::ManagerProbe(xcb_ewmh_connection_t* ewmh, int screenNumber, const Atoms& atoms)
    : ewmh_(ewmh)
    , screenNumber_(screenNumber)
    , root_(ewmh->screens[screenNumber]->root)
    , owner_(xcb_get_selection_owner(ewmh->connection, atoms.wmScreenSelection))
    , attributes_(xcb_get_window_attributes(ewmh->connection, root_))
    , check_(ewmh::GetSupportingWmCheck(ewmh, root_))
    , noSelection_(atoms.wmScreenSelection == XCB_ATOM_NONE)
{
}

void ManagerProbe::hearOwners()
{
    xcb_connection_t* connection = ewmh_->connection;
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(connection, owner_, nullptr)) {
        owner = noSelection_ ? xcb_window_t{XCB_WINDOW_NONE} : reply->owner;
        std::free(reply);
    }
    bool redirected = false;
    if (xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(connection, attributes_, nullptr)) {
        redirected = (reply->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT) != 0;
        std::free(reply);
    }
    const xcb_window_t check = ewmh::SupportingWmCheckReply(ewmh_, check_).value_or(XCB_WINDOW_NONE);

    // Watch before verifying: a manager that dies in between either fails
    // the check or is reported by the DestroyNotify.
    if (IsForeign(connection, root_, owner)) {
        WatchForDestruction(connection, owner);
        info_.selectionOwner = owner;
    }
    // Only a client holding the redirect manages windows: any client may
    // own WM_S<n> and announce it, and a check window without the redirect
    // is a leftover or a forgery. The selection's owner is still watched, as
    // a manager may take the selection before the redirect.
    info_.present = redirected;
    if (!info_.present || !IsForeign(connection, root_, check))
        return;
    WatchForDestruction(connection, check);
    checkCandidate_ = check;
    namesItself_ = ewmh::GetSupportingWmCheck(ewmh_, check);
}

void ManagerProbe::finish(const Atoms& atoms)
{
    if (!namesItself_)
        return;
    const std::optional<xcb_window_t> named = ewmh::SupportingWmCheckReply(ewmh_, *namesItself_);
    namesItself_.reset();
    if (named != checkCandidate_)
        return;
    info_.ewmh = true;
    info_.checkWindow = checkCandidate_;
    const auto supportedCookie = ewmh::GetSupported(ewmh_, screenNumber_);
    info_.workArea = ReadWorkArea(ewmh_, screenNumber_);
    if (const std::optional<std::vector<xcb_atom_t>> supported = ewmh::AtomsReply(ewmh_, supportedCookie)) {
        for (const xcb_atom_t atom : *supported)
            if (atom == atoms.netWmMoveresize && atoms.netWmMoveresize != XCB_ATOM_NONE)
                info_.supportsMoveResize = true;
    }
}

std::optional<RECT> ReadWorkArea(xcb_ewmh_connection_t* ewmh, int screenNumber, std::uint32_t* askedAt)
{
    const auto desktopCookie = ewmh::GetCurrentDesktop(ewmh, screenNumber);
    if (askedAt)
        *askedAt = desktopCookie.sequence;
    const auto areaCookie = ewmh::GetWorkArea(ewmh, screenNumber);
    const std::uint32_t desktop = ewmh::CardinalReply(ewmh, desktopCookie).value_or(0);

    const std::optional<std::vector<ewmh::Geometry>> areas = ewmh::WorkAreaReply(ewmh, areaCookie);
    if (!areas)
        return std::nullopt;
    std::optional<RECT> result;
    if (!areas->empty()) {
        const ewmh::Geometry& area = (*areas)[desktop < areas->size() ? desktop : 0];
        // Any client may write these CARDINALs. Only what an X screen can
        // hold is a work area (16-bit coordinates), so the sums below stay
        // far inside a LONG; anything else counts as absent, as a malformed
        // property does.
        constexpr std::uint32_t kMaxXCoordinate = 0x7FFF;
        if (area.x <= kMaxXCoordinate && area.y <= kMaxXCoordinate && area.width > 0 && area.height > 0 &&
            area.width <= kMaxXCoordinate && area.height <= kMaxXCoordinate) {
            const auto x = static_cast<LONG>(area.x);
            const auto y = static_cast<LONG>(area.y);
            result = RECT{x, y, x + static_cast<LONG>(area.width), y + static_cast<LONG>(area.height)};
        }
    }
    return result;
}

WindowFacts ReadWindowFacts(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                            std::uint32_t* askedAt)
{
    xcb_connection_t* connection = ewmh->connection;
    const auto wmStateCookie = xcb_get_property(connection, 0, window, atoms.wmState, atoms.wmState, 0, 2);
    if (askedAt)
        *askedAt = wmStateCookie.sequence;
    const auto netStateCookie = ewmh::GetWmState(ewmh, window);

    WindowFacts facts;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, wmStateCookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            facts.iconic = value[0] == XCB_ICCCM_WM_STATE_ICONIC;
        }
        std::free(reply);
    }
    if (const std::optional<std::vector<xcb_atom_t>> states = ewmh::AtomsReply(ewmh, netStateCookie)) {
        for (const xcb_atom_t state : *states) {
            facts.hidden |= state == atoms.netWmStateHidden;
            facts.maximizedVert |= state == atoms.netWmStateMaximizedVert;
            facts.maximizedHorz |= state == atoms.netWmStateMaximizedHorz;
        }
    }
    return facts;
}

} // namespace platform::x11
