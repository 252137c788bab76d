#include "platform/backends/x11/x11_surface_properties.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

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

// The ICCCM properties are plain property writes, made here rather than
// through libxcb-icccm, whose relocated pages would stay dirty (8 KiB) all
// the run for these few calls.
void WriteText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, std::string_view text)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

void WriteWords(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                std::span<const std::uint32_t> words)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<std::uint32_t>(words.size()), words.data());
}

// WM_HINTS flags and states, and WM_SIZE_HINTS flags, as ICCCM numbers them.
constexpr std::uint32_t kInputHint = 1u << 0;
constexpr std::uint32_t kStateHint = 1u << 1;
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kUserPosition = 1u << 0;
constexpr std::uint32_t kUserSize = 1u << 1;
constexpr std::uint32_t kProgramPosition = 1u << 2;
constexpr std::uint32_t kProgramSize = 1u << 3;
constexpr std::uint32_t kProgramMinSize = 1u << 4;
constexpr std::uint32_t kProgramWinGravity = 1u << 9;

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
    WriteText(connection, window, XCB_ATOM_WM_CLASS, value);
}

} // namespace

void WriteTitle(xcb_ewmh_connection_t* ewmh, xcb_window_t window, const std::string& title)
{
    xcb_connection_t* connection = ewmh->connection;
    WriteText(connection, window, XCB_ATOM_WM_NAME, title);
    WriteText(connection, window, XCB_ATOM_WM_ICON_NAME, title);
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
    // flags, input, initial_state, icon_pixmap, icon_window, icon_x, icon_y,
    // icon_mask, window_group.
    const std::uint32_t hints[9] = {kInputHint | kStateHint, 1, iconic ? kIconicState : kNormalState};
    WriteWords(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
}

void WriteNormalHints(xcb_connection_t* connection, xcb_window_t window, const RECT& outer, SIZE minimum)
{
    // flags, x, y, width, height, min_width, min_height, max_width,
    // max_height, width_inc, height_inc, the two aspects' four numbers,
    // base_width, base_height, win_gravity. We claim both the user's and the
    // program's position and size, as managers differ in which they honour.
    std::uint32_t hints[18] = {};
    hints[0] = kUserPosition | kUserSize | kProgramPosition | kProgramSize | kProgramWinGravity;
    hints[1] = static_cast<std::uint32_t>(outer.left);
    hints[2] = static_cast<std::uint32_t>(outer.top);
    hints[3] = static_cast<std::uint32_t>(Width(outer));
    hints[4] = static_cast<std::uint32_t>(Height(outer));
    // A manager that sizes the window keeps it large enough for the caption buttons.
    if (minimum.cx > 0 && minimum.cy > 0) {
        hints[0] |= kProgramMinSize;
        hints[5] = static_cast<std::uint32_t>(minimum.cx);
        hints[6] = static_cast<std::uint32_t>(minimum.cy);
    }
    hints[17] = XCB_GRAVITY_STATIC;
    WriteWords(connection, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints);
}

void WriteCreationProperties(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                             const SurfaceInfo& info, xcb_window_t ownerWindow, std::uint32_t syncCounter)
{
    xcb_connection_t* connection = ewmh->connection;
    WriteTitle(ewmh, window, info.title);
    WriteClass(connection, window);

    const std::string host = HostName();
    if (!host.empty())
        WriteText(connection, window, XCB_ATOM_WM_CLIENT_MACHINE, host);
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
    WriteWords(connection, window, atoms.wmProtocols, XCB_ATOM_ATOM, protocols);

    MotifWmHints motif;
    motif.flags = kMotifHintsDecorations;
    motif.decorations = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.motifWmHints, atoms.motifWmHints, 32,
                        sizeof motif / 4, &motif);

    xcb_atom_t type = info.dialog ? ewmh->_NET_WM_WINDOW_TYPE_DIALOG : ewmh->_NET_WM_WINDOW_TYPE_NORMAL;
    xcb_ewmh_set_wm_window_type(ewmh, window, 1, &type);
    if (ownerWindow != XCB_WINDOW_NONE)
        WriteWords(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, std::span(&ownerWindow, 1));
    // A dialog with an owner is the message box, modal for its owner.
    if (info.dialog && ownerWindow != XCB_WINDOW_NONE) {
        xcb_atom_t modal = ewmh->_NET_WM_STATE_MODAL;
        xcb_ewmh_set_wm_state(ewmh, window, 1, &modal);
    }
}

} // namespace platform::x11
