#include "platform/chrome/caption_description.h"

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/desktop.h"

namespace platform {

const CaptionButtonDescription* CaptionDescription::find(CaptionButton button) const
{
    for (const CaptionButtonDescription& candidate : buttons) {
        if (candidate.button == button)
            return &candidate;
    }
    return nullptr;
}

std::optional<CaptionDescription> DescribeCaption(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return std::nullopt;
    const FrameLayout& layout = window->layout();
    if (IsEmpty(layout.caption))
        return std::nullopt;

    CaptionDescription caption;
    caption.window = handle;
    caption.windowRect = window->rect();
    caption.title = window->title();
    caption.active = window->captionActive();
    caption.caption = layout.caption;

    const NonClientTracking& tracking = window->tracking();
    const POINT pointer = Desktop::get().pointerPosition();
    const POINT pointerInWindow{pointer.x - window->rect().left, pointer.y - window->rect().top};
    for (const CaptionPart& part : kCaptionParts) {
        const LRESULT hit = part.hit;
        const RECT rect = layout.*part.rect;
        if (IsEmpty(rect))
            continue;
        CaptionButtonDescription button;
        button.button = CaptionButtonFromHit(hit);
        button.hit = hit;
        button.command = hit == HTSYSMENU ? SC_MOUSEMENU : CaptionButtonCommand(layout, hit);
        button.enabled = button.command != 0;
        button.held = tracking.hit == hit;
        button.pressed = button.held && tracking.pressedInside;
        // Buttons may lie over the icon in a short caption; the hit test
        // decides which one the pointer is on.
        button.hot = window->shown() && Contains(rect, pointerInWindow) && HitTest(layout, pointerInWindow) == hit;
        button.rect = rect;
        caption.buttons.push_back(button);
    }
    return caption;
}

} // namespace platform
