#include "platform/backends/x11/x11_window_manager.h"

#include <cstdlib>

#include <xcb/xcb_icccm.h>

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
    , check_(xcb_ewmh_get_supporting_wm_check(ewmh, root_))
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
    xcb_window_t check = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(ewmh_, check_, &check, nullptr))
        check = XCB_WINDOW_NONE;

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
    namesItself_ = xcb_ewmh_get_supporting_wm_check(ewmh_, check);
}

void ManagerProbe::finish(const Atoms& atoms)
{
    if (!namesItself_)
        return;
    xcb_window_t named = XCB_WINDOW_NONE;
    const bool answered = xcb_ewmh_get_supporting_wm_check_reply(ewmh_, *namesItself_, &named, nullptr) != 0;
    namesItself_.reset();
    if (!answered || named != checkCandidate_)
        return;
    info_.ewmh = true;
    info_.checkWindow = checkCandidate_;
    xcb_ewmh_get_atoms_reply_t supported{};
    const auto supportedCookie = xcb_ewmh_get_supported(ewmh_, screenNumber_);
    info_.workArea = ReadWorkArea(ewmh_, screenNumber_);
    if (xcb_ewmh_get_supported_reply(ewmh_, supportedCookie, &supported, nullptr)) {
        for (std::uint32_t i = 0; i < supported.atoms_len; ++i)
            if (supported.atoms[i] == atoms.netWmMoveresize && atoms.netWmMoveresize != XCB_ATOM_NONE)
                info_.supportsMoveResize = true;
        xcb_ewmh_get_atoms_reply_wipe(&supported);
    }
}

std::optional<RECT> ReadWorkArea(xcb_ewmh_connection_t* ewmh, int screenNumber, std::uint32_t* askedAt)
{
    const auto desktopCookie = xcb_ewmh_get_current_desktop(ewmh, screenNumber);
    if (askedAt)
        *askedAt = desktopCookie.sequence;
    const auto areaCookie = xcb_ewmh_get_workarea(ewmh, screenNumber);
    std::uint32_t desktop = 0;
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, desktopCookie, &desktop, nullptr))
        desktop = 0;

    xcb_ewmh_get_workarea_reply_t areas{};
    if (!xcb_ewmh_get_workarea_reply(ewmh, areaCookie, &areas, nullptr))
        return std::nullopt;
    std::optional<RECT> result;
    if (areas.workarea_len > 0) {
        const xcb_ewmh_geometry_t& area = areas.workarea[desktop < areas.workarea_len ? desktop : 0];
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
    xcb_ewmh_get_workarea_reply_wipe(&areas);
    return result;
}

WindowFacts ReadWindowFacts(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                            std::uint32_t* askedAt)
{
    xcb_connection_t* connection = ewmh->connection;
    const auto wmStateCookie = xcb_get_property(connection, 0, window, atoms.wmState, atoms.wmState, 0, 2);
    if (askedAt)
        *askedAt = wmStateCookie.sequence;
    const auto netStateCookie = xcb_ewmh_get_wm_state(ewmh, window);

    WindowFacts facts;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, wmStateCookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
            const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            facts.iconic = value[0] == XCB_ICCCM_WM_STATE_ICONIC;
        }
        std::free(reply);
    }
    xcb_ewmh_get_atoms_reply_t states{};
    if (xcb_ewmh_get_wm_state_reply(ewmh, netStateCookie, &states, nullptr)) {
        for (std::uint32_t i = 0; i < states.atoms_len; ++i) {
            const xcb_atom_t state = states.atoms[i];
            facts.hidden |= state == atoms.netWmStateHidden;
            facts.maximizedVert |= state == atoms.netWmStateMaximizedVert;
            facts.maximizedHorz |= state == atoms.netWmStateMaximizedHorz;
        }
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    return facts;
}

} // namespace platform::x11
