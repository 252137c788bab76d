#include "platform/backends/x11/x11_atoms.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace platform::x11 {

namespace {

struct AtomName {
    const char* name;
    xcb_atom_t Atoms::*member;
};

constexpr AtomName kAtomNames[] = {
    {"WM_PROTOCOLS", &Atoms::wmProtocols},
    {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow},
    {"WM_STATE", &Atoms::wmState},
    {"WM_CHANGE_STATE", &Atoms::wmChangeState},
    {"_MOTIF_WM_HINTS", &Atoms::motifWmHints},
    {"UTF8_STRING", &Atoms::utf8String},
    {"_NET_WM_PING", &Atoms::netWmPing},
    {"_NET_WM_STATE", &Atoms::netWmState},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &Atoms::netWmStateMaximizedVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &Atoms::netWmStateMaximizedHorz},
    {"_NET_WM_STATE_HIDDEN", &Atoms::netWmStateHidden},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::netSupportingWmCheck},
    {"_NET_SUPPORTED", &Atoms::netSupported},
    {"_NET_WORKAREA", &Atoms::netWorkarea},
    {"_NET_CURRENT_DESKTOP", &Atoms::netCurrentDesktop},
    {"_NET_WM_MOVERESIZE", &Atoms::netWmMoveresize},
    {"_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow},
};

} // namespace

Atoms InternAtoms(xcb_connection_t* connection)
{
    // Send every request before reading any reply, so interning costs one round trip.
    xcb_intern_atom_cookie_t cookies[std::size(kAtomNames)];
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        const char* name = kAtomNames[i].name;
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    }
    Atoms atoms;
    for (std::size_t i = 0; i < std::size(kAtomNames); ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply) {
            atoms.*kAtomNames[i].member = reply->atom;
            std::free(reply);
        }
    }
    return atoms;
}

} // namespace platform::x11
