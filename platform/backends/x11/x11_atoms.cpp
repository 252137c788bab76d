#include "platform/backends/x11/x11_atoms.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::x11 {

namespace {

struct AtomName {
    const char* name;
    xcb_atom_t Atoms::*member;
};

constexpr std::array<AtomName, std::tuple_size_v<decltype(AtomRequests::cookies)>> kOwnAtoms{{
    {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow},
    {"WM_STATE", &Atoms::wmState},
    {"WM_CHANGE_STATE", &Atoms::wmChangeState},
    {"_MOTIF_WM_HINTS", &Atoms::motifWmHints},
    {"_NET_STARTUP_ID", &Atoms::netStartupId},
    {"_NET_STARTUP_INFO_BEGIN", &Atoms::netStartupInfoBegin},
    {"_NET_STARTUP_INFO", &Atoms::netStartupInfo},
    {"AT_SPI_BUS", &Atoms::atSpiBus},
}};

} // namespace

AtomRequests RequestAtoms(xcb_connection_t* connection, int screenNumber)
{
    AtomRequests requests;
    for (std::size_t i = 0; i < kOwnAtoms.size(); ++i) {
        const char* name = kOwnAtoms[i].name;
        requests.cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    }
    const std::string selection = "WM_S" + std::to_string(screenNumber);
    requests.screenSelection =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(selection.size()), selection.c_str());
    return requests;
}

Atoms ReceiveAtoms(xcb_connection_t* connection, const AtomRequests& requests, const xcb_ewmh_connection_t& ewmh)
{
    Atoms atoms;
    for (std::size_t i = 0; i < kOwnAtoms.size(); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, requests.cookies[i], nullptr);
        if (reply) {
            atoms.*kOwnAtoms[i].member = reply->atom;
            std::free(reply);
        }
    }
    if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, requests.screenSelection, nullptr)) {
        atoms.wmScreenSelection = reply->atom;
        std::free(reply);
    }
    atoms.wmProtocols = ewmh.WM_PROTOCOLS;
    atoms.utf8String = ewmh.UTF8_STRING;
    atoms.netWmPing = ewmh._NET_WM_PING;
    atoms.netWmState = ewmh._NET_WM_STATE;
    atoms.netWmStateMaximizedVert = ewmh._NET_WM_STATE_MAXIMIZED_VERT;
    atoms.netWmStateMaximizedHorz = ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
    atoms.netWmStateHidden = ewmh._NET_WM_STATE_HIDDEN;
    atoms.netSupportingWmCheck = ewmh._NET_SUPPORTING_WM_CHECK;
    atoms.netSupported = ewmh._NET_SUPPORTED;
    atoms.netWorkarea = ewmh._NET_WORKAREA;
    atoms.netCurrentDesktop = ewmh._NET_CURRENT_DESKTOP;
    atoms.netWmMoveresize = ewmh._NET_WM_MOVERESIZE;
    atoms.netActiveWindow = ewmh._NET_ACTIVE_WINDOW;
    atoms.netWmStateModal = ewmh._NET_WM_STATE_MODAL;
    atoms.netWmSyncRequest = ewmh._NET_WM_SYNC_REQUEST;
    atoms.netWmSyncRequestCounter = ewmh._NET_WM_SYNC_REQUEST_COUNTER;
    atoms.manager = ewmh.MANAGER;
    return atoms;
}

} // namespace platform::x11
