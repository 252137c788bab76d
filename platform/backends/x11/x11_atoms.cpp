#include "platform/backends/x11/x11_atoms.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

enum class When { BeforeMap, AfterMap, ForStartup };

struct AtomName {
    const char* name;  // null: the screen's selection, named at run time
    xcb_atom_t Atoms::*member;
    When when;
};

constexpr AtomName kAtoms[] = {
    {"WM_PROTOCOLS", &Atoms::wmProtocols, When::BeforeMap},
    {"WM_DELETE_WINDOW", &Atoms::wmDeleteWindow, When::BeforeMap},
    {"UTF8_STRING", &Atoms::utf8String, When::BeforeMap},
    {"_NET_WM_NAME", &Atoms::netWmName, When::BeforeMap},
    {"_NET_WM_ICON_NAME", &Atoms::netWmIconName, When::BeforeMap},
    {"_NET_WM_PID", &Atoms::netWmPid, When::BeforeMap},
    {"_NET_WM_PING", &Atoms::netWmPing, When::BeforeMap},
    {"_NET_WM_SYNC_REQUEST", &Atoms::netWmSyncRequest, When::BeforeMap},
    {"_NET_WM_SYNC_REQUEST_COUNTER", &Atoms::netWmSyncRequestCounter, When::BeforeMap},
    {"_MOTIF_WM_HINTS", &Atoms::motifWmHints, When::BeforeMap},
    {"_NET_WM_WINDOW_TYPE", &Atoms::netWmWindowType, When::BeforeMap},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::netWmWindowTypeNormal, When::BeforeMap},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::netWmWindowTypeDialog, When::BeforeMap},
    {"_NET_WM_STATE", &Atoms::netWmState, When::BeforeMap},
    {"_NET_WM_STATE_MODAL", &Atoms::netWmStateModal, When::BeforeMap},
    {"_NET_WM_STATE_MAXIMIZED_VERT", &Atoms::netWmStateMaximizedVert, When::BeforeMap},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", &Atoms::netWmStateMaximizedHorz, When::BeforeMap},
    {"_NET_WM_USER_TIME", &Atoms::netWmUserTime, When::BeforeMap},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::netSupportingWmCheck, When::BeforeMap},
    {nullptr, &Atoms::wmScreenSelection, When::BeforeMap},
    {nullptr, &Atoms::xsettingsSelection, When::BeforeMap},
    {"_XSETTINGS_SETTINGS", &Atoms::xsettingsSettings, When::BeforeMap},
    {"AT_SPI_BUS", &Atoms::atSpiBus, When::BeforeMap},
    {"_NET_STARTUP_ID", &Atoms::netStartupId, When::ForStartup},
    {"_NET_STARTUP_INFO_BEGIN", &Atoms::netStartupInfoBegin, When::ForStartup},
    {"_NET_STARTUP_INFO", &Atoms::netStartupInfo, When::ForStartup},
    {"WM_STATE", &Atoms::wmState, When::AfterMap},
    {"WM_CHANGE_STATE", &Atoms::wmChangeState, When::AfterMap},
    {"MANAGER", &Atoms::manager, When::AfterMap},
    {"_NET_SUPPORTED", &Atoms::netSupported, When::AfterMap},
    {"_NET_WORKAREA", &Atoms::netWorkarea, When::AfterMap},
    {"_NET_CURRENT_DESKTOP", &Atoms::netCurrentDesktop, When::AfterMap},
    {"_NET_WM_MOVERESIZE", &Atoms::netWmMoveresize, When::AfterMap},
    {"_NET_ACTIVE_WINDOW", &Atoms::netActiveWindow, When::AfterMap},
    {"_NET_WM_STATE_HIDDEN", &Atoms::netWmStateHidden, When::AfterMap},
    {"_NET_WM_ICON", &Atoms::netWmIcon, When::AfterMap},
};

bool InBatch(When when, AtomBatch batch, bool startupPending)
{
    if (when == When::ForStartup)
        when = startupPending ? When::BeforeMap : When::AfterMap;
    return (when == When::BeforeMap) == (batch == AtomBatch::BeforeMap);
}

} // namespace

AtomRequests AtomRequests::Send(xcb_connection_t* connection, AtomBatch batch, int screenNumber,
                                bool startupPending)
{
    const std::string screen = std::to_string(screenNumber);
    const std::string managerSelection = "WM_S" + screen;
    const std::string settingsSelection = "_XSETTINGS_S" + screen;
    AtomRequests requests;
    for (const AtomName& atom : kAtoms) {
        if (!InBatch(atom.when, batch, startupPending))
            continue;
        const char* name = atom.name;
        if (!name)
            name = atom.member == &Atoms::wmScreenSelection ? managerSelection.c_str() : settingsSelection.c_str();
        requests.pending_.push_back(
            {atom.member, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name)});
    }
    return requests;
}

void AtomRequests::receive(xcb_connection_t* connection, Atoms& atoms)
{
    for (const Pending& pending : pending_) {
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, pending.cookie, nullptr)) {
            atoms.*pending.member = reply->atom;
            std::free(reply);
        }
    }
    pending_.clear();
}

void BindEwmh(xcb_ewmh_connection_t& ewmh, xcb_connection_t* connection, std::vector<xcb_screen_t*>& screens,
              const Atoms& atoms)
{
    screens.clear();
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        screens.push_back(it.data);
    ewmh.connection = connection;
    ewmh.screens = screens.data();
    ewmh.nb_screens = static_cast<int>(screens.size());
    ewmh._NET_WM_CM_Sn = nullptr;
    ewmh.UTF8_STRING = atoms.utf8String;
    ewmh.WM_PROTOCOLS = atoms.wmProtocols;
    ewmh.MANAGER = atoms.manager;
    ewmh._NET_SUPPORTED = atoms.netSupported;
    ewmh._NET_CURRENT_DESKTOP = atoms.netCurrentDesktop;
    ewmh._NET_WORKAREA = atoms.netWorkarea;
    ewmh._NET_ACTIVE_WINDOW = atoms.netActiveWindow;
    ewmh._NET_SUPPORTING_WM_CHECK = atoms.netSupportingWmCheck;
    ewmh._NET_WM_MOVERESIZE = atoms.netWmMoveresize;
    ewmh._NET_WM_NAME = atoms.netWmName;
    ewmh._NET_WM_ICON_NAME = atoms.netWmIconName;
    ewmh._NET_WM_WINDOW_TYPE = atoms.netWmWindowType;
    ewmh._NET_WM_WINDOW_TYPE_NORMAL = atoms.netWmWindowTypeNormal;
    ewmh._NET_WM_WINDOW_TYPE_DIALOG = atoms.netWmWindowTypeDialog;
    ewmh._NET_WM_STATE = atoms.netWmState;
    ewmh._NET_WM_STATE_MODAL = atoms.netWmStateModal;
    ewmh._NET_WM_STATE_MAXIMIZED_VERT = atoms.netWmStateMaximizedVert;
    ewmh._NET_WM_STATE_MAXIMIZED_HORZ = atoms.netWmStateMaximizedHorz;
    ewmh._NET_WM_STATE_HIDDEN = atoms.netWmStateHidden;
    ewmh._NET_WM_PID = atoms.netWmPid;
    ewmh._NET_WM_ICON = atoms.netWmIcon;
    ewmh._NET_WM_USER_TIME = atoms.netWmUserTime;
    ewmh._NET_WM_PING = atoms.netWmPing;
    ewmh._NET_WM_SYNC_REQUEST = atoms.netWmSyncRequest;
    ewmh._NET_WM_SYNC_REQUEST_COUNTER = atoms.netWmSyncRequestCounter;
}

} // namespace platform::x11
