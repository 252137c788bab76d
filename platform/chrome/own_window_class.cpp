#include "platform/chrome/own_window_class.h"

#include "platform/api/class_api.h"
#include "platform/api/window_styles.h"

namespace platform {

void RegisterOwnWindowClass(const char* name, WNDPROC proc, UINT style, int backgroundColor)
{
    WNDCLASSA wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(backgroundColor + 1));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassA(&wc);  // refused, harmlessly, when the class is there already
}

} // namespace platform
