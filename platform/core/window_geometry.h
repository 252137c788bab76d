// Placing windows: the internal operations behind ShowWindow, the moves and
// sizes the platform tracks, and the window manager's own changes. One path
// for all three, so a window ends in the same state whoever moved it.
#pragma once

#include "platform/core/frame_layout.h"
#include "platform/core/window.h"

namespace platform {

// Who asked for a change: the program (the backend must be told) or the
// backend, reporting what the window manager already did.
enum class Origin { Program, Backend };

// Gives the window a new outer rectangle, sending WM_MOVE and WM_SIZE, and
// invalidating and erasing the whole client area when the size changed.
void MoveWindowInternal(Window& window, const RECT& rect, Origin origin);
// Normal, minimised or maximised, keeping the normal rectangle for a restore.
void SetPlacementInternal(Window& window, Placement placement, Origin origin);

// Places the window for the placement it has, as the core does where no
// window manager carries out states: a minimised one as its iconic bar, a
// maximised one over the work area. For a state the display's manager was
// asked for and never carried out.
void PlaceWithoutManager(Window& window);

// Everything is owed a paint and a present: frame, client, background.
void RepaintWholeWindow(Window& window);

} // namespace platform
