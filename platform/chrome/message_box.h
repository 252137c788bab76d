// The message box's window class and the boxes open on a desktop.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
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
    bool expecting() const { return creating_ != nullptr; }
    // Null when the box being created cannot be noted (no memory), which
    // refuses its window.
    MessageBoxState* claim(HWND window);
    void forget(HWND window) { boxes_.erase(window); }

    // A box that cannot be shown (its window or its text cannot have the
    // memory) says its text on standard error instead: once, while no box
    // can be shown, so the failure of every tick that a box would have
    // reported does not repeat the same line.
    void sayInstead(std::string_view text);
    // A box is on screen again: the next that cannot be shown says so.
    void shown() { unshown_ = false; }

private:
    std::map<HWND, MessageBoxState*> boxes_;
    MessageBoxState* creating_ = nullptr;
    bool unshown_ = false;
    std::size_t unshownText_ = 0;  // a hash of the text said instead, which needs no memory
};

// The message box window class's name.
constexpr const char* kMessageBoxClass = "KelvaroMessageBox";

} // namespace platform
