#include "platform/system_menu.h"

namespace platform {

void ShowSystemMenu(HWND, POINT, bool) {}

} // namespace platform
