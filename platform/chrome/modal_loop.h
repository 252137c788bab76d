// The nested message loop the platform runs while it holds the user's
// attention: a move or size it tracks itself, a caption button held down,
// the message box, the window menu. It is the thread's loop run again with
// a filter in front, so timers, paints and posted messages keep reaching
// their windows while it runs.
#pragma once

#include "platform/api/message_api.h"
#include "platform/api/types.h"
#include "platform/api/window_api.h"

namespace platform {

// What the filter makes of one message.
enum class ModalStep {
    Dispatch,  // not the loop's business: it goes to its window as usual
    Consume,   // the loop took it; it goes no further
    End,       // the loop took it and is over
};

enum class ModalEnd {
    Finished,    // the filter ended it, or `finished` became true
    Quit,        // WM_QUIT came; it is posted again for the loop outside
    WindowGone,  // the window the loop belongs to was destroyed
    Failed,      // GetMessage failed
};

// Runs until `finished()` holds, the filter ends it, `window` goes or WM_QUIT
// comes. `finished` is checked before each wait, so a dispatched message can
// end the loop too.
template <typename Filter, typename Finished>
ModalEnd RunModalLoop(HWND window, Filter filter, Finished finished)
{
    MSG msg;
    for (;;) {
        if (finished())
            return ModalEnd::Finished;
        if (!IsWindow(window))
            return ModalEnd::WindowGone;
        const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
        if (result == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ModalEnd::Quit;
        }
        if (result == -1)
            return ModalEnd::Failed;
        switch (filter(static_cast<const MSG&>(msg))) {
        case ModalStep::Dispatch:
            DispatchMessageA(&msg);
            break;
        case ModalStep::Consume:
            break;
        case ModalStep::End:
            return ModalEnd::Finished;
        }
    }
}

// The classes of message the loops sort by.
bool IsMouseMessage(UINT message);  // client and non-client pointer messages
bool IsButtonDown(UINT message);    // a press or double-click of the left or right button
bool IsButtonUp(UINT message);      // a release of the left or right button
bool IsLeftButtonUp(UINT message);
bool IsKeyMessage(UINT message);

} // namespace platform
