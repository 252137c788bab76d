// The message box's window class and the boxes open on a desktop.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/api/message_box_api.h"

namespace platform {

// What one box shows.
struct MessageBoxInfo {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    // The text is UTF-8 (MessageBoxW); otherwise bytes in the program's
    // code page (MessageBoxA), drawn as TextOutA draws them.
    bool unicode = false;
    UINT type = 0;
};

// One box's state. It lives on the stack of the MessageBoxA/W call that shows
// the box, for as long as the box is open.
struct MessageBoxState {
    MessageBoxInfo info;
    std::vector<std::string> lines;
    bool done = false;
    bool buttonDown = false;  // the pointer pressed OK and has not let go
    bool pointerOnButton = false;
};

// The boxes open on a desktop, by window; the desktop holds it as a part.
class MessageBoxRegistry {
public:
    MessageBoxState* find(HWND window) const;
    // The box being created: it claims its window at the window's first
    // message, before CreateWindowEx has returned the handle.
    void expect(MessageBoxState* state) { creating_ = state; }
    MessageBoxState* claim(HWND window);
    void forget(HWND window) { boxes_.erase(window); }

private:
    std::map<HWND, MessageBoxState*> boxes_;
    MessageBoxState* creating_ = nullptr;
};

// The message box window class's name.
constexpr const char* kMessageBoxClass = "KelvaroMessageBox";

} // namespace platform
