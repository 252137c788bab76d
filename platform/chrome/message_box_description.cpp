#include "platform/chrome/message_box_description.h"

#include <utility>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"
#include "platform/chrome/message_box.h"
#include "platform/chrome/message_box_layout.h"
#include "platform/core/desktop.h"
#include "platform/core/language.h"

namespace platform {
namespace {

MessageBoxDescription Describe(const Window& window, const MessageBoxState& state, HWND active)
{
    const MessageBoxLayout layout =
        LayOutMessageBox(state.info.caption, state.lines, state.info.type, state.info.unicode);
    // The layout is the client area's; descriptions are in window coordinates.
    const RECT client = window.clientRectInWindow();
    MessageBoxDescription box;
    box.window = window.handle();
    box.owner = window.owner();
    box.windowRect = window.rect();
    box.caption = state.info.caption;
    box.text = state.info.text;
    box.unicode = state.info.unicode;
    box.type = state.info.type;
    if (MessageBoxHasIcon(state.info.type)) {
        box.icon = state.info.type & MB_ICONMASK;
        box.iconRect = Offset(layout.icon, client.left, client.top);
    }
    MessageBoxButtonDescription ok;
    ok.text = SystemText(kMessageBoxOkLabel);  // as the box shows it
    ok.command = IDOK;
    ok.isDefault = true;
    ok.focused = active == window.handle();
    ok.pressed = state.buttonDown && state.pointerOnButton;
    ok.rect = Offset(layout.button, client.left, client.top);
    box.buttons.push_back(std::move(ok));
    return box;
}

} // namespace

std::vector<MessageBoxDescription> DescribeMessageBoxes()
{
    std::vector<MessageBoxDescription> open;
    if (!Desktop::exists())
        return open;
    Desktop& desktop = Desktop::get();
    const MessageBoxRegistry& boxes = desktop.part<MessageBoxRegistry>();
    for (HWND handle : desktop.windows()) {
        const MessageBoxState* state = boxes.find(handle);
        const Window* window = desktop.find(handle);
        if (state != nullptr && window != nullptr)
            open.push_back(Describe(*window, *state, desktop.activeWindow()));
    }
    return open;
}

std::optional<MessageBoxDescription> DescribeMessageBox(HWND handle)
{
    if (!Desktop::exists())
        return std::nullopt;
    Desktop& desktop = Desktop::get();
    const MessageBoxState* state = desktop.part<MessageBoxRegistry>().find(handle);
    const Window* window = desktop.find(handle);
    if (state == nullptr || window == nullptr)
        return std::nullopt;
    return Describe(*window, *state, desktop.activeWindow());
}

} // namespace platform
