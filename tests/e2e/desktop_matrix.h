// The desktop matrix: the window managers the end-to-end cases run under,
// what each manager does by its own design (so a case expects what that
// manager does, not what another would), and the table of known faults:
// (manager, case) pairs that fail because of a product fault someone is
// mending. A listed case must still fail; once it passes, it is reported
// so that its entry goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/types.h"
#include "window_manager.h"

namespace kelvaro::e2e {

using kelvaro::xtest::WindowManager;

// Every manager of the matrix, no manager first.
const std::vector<WindowManager>& MatrixManagers();
// The matrix without the two managers the other suites already cover.
const std::vector<WindowManager>& OtherDesktops();
// Those two: no manager, and openbox for an EWMH one; the suites that need
// no more than one of each kind run on these.
const std::vector<WindowManager>& CoreDesktops();

struct ManagerTraits {
    // Puts a new window where it asks to be (not tiled).
    bool placesAsAsked = true;
    // Leaves a window that asks for no decoration undecorated
    // (_MOTIF_WM_HINTS); twm draws its title bar regardless.
    bool honoursNoDecoration = true;
    // Iconifies a window on WM_CHANGE_STATE; i3 has no iconic state.
    bool iconifies = true;
    // Unmaps an iconic window; mutter, a compositor, keeps it mapped and
    // out of sight.
    bool unmapsIconic = true;
    // Maximises on _NET_WM_STATE; i3 has only fullscreen.
    bool maximises = true;
    // A window that moves by the pointer: a tiling manager keeps it in its tile.
    bool moves = true;
    // Sizing by the pointer changes the size; a tiled window keeps its tile.
    bool sizes = true;
    // Sizes by an outline and applies the size at the release (fluxbox).
    bool sizesByOutline = false;
    // Acts on the test's pointer: a Wayland compositor never sees XTEST
    // input, which its Xwayland plays to X clients alone, so a move or size
    // handed to it, and a click that should move the focus, do nothing.
    bool takesTestPointer = true;
    // Takes XTEST pointer input at all: weston's headless Xwayland (22.1)
    // crashes on it.
    bool pointerInput = true;
    // Gives an X window the keyboard focus, by its own choice or the
    // test's: weston's headless seat has no keyboard, so none ever has it.
    bool keyboardFocus = true;
    // Closes a window on _NET_CLOSE_WINDOW, as a taskbar asks.
    bool closesOnRequest = true;
    // Maximises to an area of its own that it publishes as no work area
    // (weston keeps its shell's panel and ignores other panels' struts).
    std::optional<RECT> maximisedArea;
};
ManagerTraits TraitsOf(WindowManager manager);

struct KnownFault {
    std::string manager;  // NameOf the manager
    std::string testCase; // Suite.Test or Suite.Test/variant
    std::string fault;    // the product fault, by its short name
    std::string why;      // one line
};

// The entries of desktop_matrix_known_faults.txt. A malformed line is an
// entry with an empty fault, which KnownFaults.TableIsWellFormed reports.
const std::vector<KnownFault>& KnownFaults();
std::optional<KnownFault> KnownFaultFor(WindowManager manager, const std::string& testCase);

} // namespace kelvaro::e2e
