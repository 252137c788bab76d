#include "platform/backends/x11/x11_surface_properties.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <xcb/xcb_icccm.h>

#include "platform/api/program_name.h"
#include "platform/api/rect.h"

namespace platform::x11 {

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

std::string InstanceName()
{
    if (const char* name = std::getenv("RESOURCE_NAME"); name && *name)
        return name;
    return ProgramName();
}

std::string ClassName()
{
    // The application's name, whatever the binary is called: desktop
    // entries (StartupWMClass) and managers' rules match on it.
    return "Kelvaro";
}

namespace {

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

void WriteClass(xcb_connection_t* connection, xcb_window_t window)
{
    // WM_CLASS is two NUL-terminated strings: instance, then class.
    std::string value = InstanceName();
    value += '\0';
    value += ClassName();
    value += '\0';
    xcb_icccm_set_wm_class(connection, window, static_cast<std::uint32_t>(value.size()), value.data());
}

} // namespace

void WriteTitle(xcb_ewmh_connection_t* ewmh, xcb_window_t window, const std::string& title)
{
    xcb_connection_t* connection = ewmh->connection;
    const auto length = static_cast<std::uint32_t>(title.size());
    xcb_icccm_set_wm_name(connection, window, XCB_ATOM_STRING, 8, length, title.data());
    xcb_icccm_set_wm_icon_name(connection, window, XCB_ATOM_STRING, 8, length, title.data());
    const std::string utf8 = Latin1ToUtf8(title);
    const auto utf8Length = static_cast<std::uint32_t>(utf8.size());
    xcb_ewmh_set_wm_name(ewmh, window, utf8Length, utf8.data());
    xcb_ewmh_set_wm_icon_name(ewmh, window, utf8Length, utf8.data());
}

void WriteIcon(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const std::uint32_t> icon)
{
    if (icon.empty()) {
        xcb_delete_property(ewmh->connection, window, ewmh->_NET_WM_ICON);
        return;
    }
    // xcb-ewmh takes the data as mutable, though it only sends it.
    xcb_ewmh_set_wm_icon(ewmh, XCB_PROP_MODE_REPLACE, window, static_cast<std::uint32_t>(icon.size()),
                         const_cast<std::uint32_t*>(icon.data()));
}

void WriteWmHints(xcb_connection_t* connection, xcb_window_t window, bool iconic)
{
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, 1);
    if (iconic)
        xcb_icccm_wm_hints_set_iconic(&hints);
    else
        xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(connection, window, &hints);
}

void WriteNormalHints(xcb_connection_t* connection, xcb_window_t window, const RECT& outer, SIZE minimum)
{
    xcb_size_hints_t hints{};
    // The setters choose between the user and program flags; we claim both,
    // as managers differ in which they honour.
    xcb_icccm_size_hints_set_position(&hints, 1, outer.left, outer.top);
    xcb_icccm_size_hints_set_size(&hints, 1, Width(outer), Height(outer));
    hints.flags |= XCB_ICCCM_SIZE_HINT_P_POSITION | XCB_ICCCM_SIZE_HINT_P_SIZE;
    xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
    // A manager that sizes the window keeps it large enough for the caption buttons.
    if (minimum.cx > 0 && minimum.cy > 0)
        xcb_icccm_size_hints_set_min_size(&hints, minimum.cx, minimum.cy);
    xcb_icccm_set_wm_normal_hints(connection, window, &hints);
}

void WriteCreationProperties(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                             const SurfaceInfo& info, xcb_window_t ownerWindow, std::uint32_t syncCounter)
{
    xcb_connection_t* connection = ewmh->connection;
    WriteTitle(ewmh, window, info.title);
    WriteClass(connection, window);

    const std::string host = HostName();
    if (!host.empty())
        xcb_icccm_set_wm_client_machine(connection, window, XCB_ATOM_STRING, 8,
                                        static_cast<std::uint32_t>(host.size()), host.data());
    xcb_ewmh_set_wm_pid(ewmh, window, static_cast<std::uint32_t>(getpid()));

    // WM_HINTS are written when the window is first shown, and the icon
    // after that: neither is needed before the map.
    WriteNormalHints(connection, window, info.outer, info.minimumSize);

    std::vector<xcb_atom_t> protocols{atoms.wmDeleteWindow, atoms.netWmPing};
    if (syncCounter != XCB_NONE) {
        protocols.push_back(atoms.netWmSyncRequest);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.netWmSyncRequestCounter,
                            XCB_ATOM_CARDINAL, 32, 1, &syncCounter);
    }
    xcb_icccm_set_wm_protocols(connection, window, atoms.wmProtocols, static_cast<std::uint32_t>(protocols.size()),
                               protocols.data());

    MotifWmHints motif;
    motif.flags = kMotifHintsDecorations;
    motif.decorations = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.motifWmHints, atoms.motifWmHints, 32,
                        sizeof motif / 4, &motif);

    xcb_atom_t type = info.dialog ? ewmh->_NET_WM_WINDOW_TYPE_DIALOG : ewmh->_NET_WM_WINDOW_TYPE_NORMAL;
    xcb_ewmh_set_wm_window_type(ewmh, window, 1, &type);
    if (ownerWindow != XCB_WINDOW_NONE)
        xcb_icccm_set_wm_transient_for(connection, window, ownerWindow);
    // A dialog with an owner is the message box, modal for its owner.
    if (info.dialog && ownerWindow != XCB_WINDOW_NONE) {
        xcb_atom_t modal = ewmh->_NET_WM_STATE_MODAL;
        xcb_ewmh_set_wm_state(ewmh, window, 1, &modal);
    }
}

} // namespace platform::x11
