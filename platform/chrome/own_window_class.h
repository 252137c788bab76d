// The classes of the platform's own windows, the message box and the
// window menu: registered on the running desktop when first needed.
#pragma once

#include "platform/api/types.h"

namespace platform {

// Registers the class unless the desktop has it already. Its windows get the
// arrow cursor and a background of system colour `backgroundColor`.
void RegisterOwnWindowClass(const char* name, WNDPROC proc, UINT style, int backgroundColor);

} // namespace platform
