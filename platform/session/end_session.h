// The end of the user's session as the program's windows see it: first
// WM_QUERYENDSESSION, which any window may refuse, then WM_ENDSESSION with
// whether the session really ends.
#pragma once

#include "platform/api/types.h"
#include "platform/core/desktop.h"

namespace platform {

// Asks every top-level window of the desktop, in turn, whether the session
// may end; the first that answers FALSE stops the round, as on the original
// platform. True when none refused. Windows created or destroyed by an
// answer are taken as they come.
bool QueryEndSession(Desktop& desktop, LPARAM reason);

// Tells every top-level window whether the session ends.
void SendEndSession(Desktop& desktop, bool ending, LPARAM reason);

} // namespace platform
