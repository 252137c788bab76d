// Where the parts of a message box lie, from what it shows alone: the
// painter draws from this, the pointer is hit-tested against it, and the
// description tools read it, so all three agree.
#pragma once

#include <string>
#include <vector>

#include "platform/api/types.h"

namespace platform {

struct MessageBoxLayout {
    SIZE client{};  // the client area the box needs
    RECT icon{};    // empty without an icon
    POINT text{};   // the first line's top-left
    RECT button{};  // the OK button
};

// The text as the box shows it, one entry a line; never empty.
std::vector<std::string> SplitMessageLines(const std::string& text);

// Whether a box of MB_ type `type` shows an icon.
bool MessageBoxHasIcon(UINT type);

// The layout, in client coordinates, of a box with `caption`, `lines` of
// text and MB_ type `type`.
// `lines` are UTF-8 when `unicode`, else bytes in the program's code page;
// the button is wide enough for its label in the user's language.
MessageBoxLayout LayOutMessageBox(const std::string& caption, const std::vector<std::string>& lines, UINT type,
                                  bool unicode = false);

// The label of the box's one button.
constexpr const char* kMessageBoxOkLabel = "OK";

} // namespace platform
