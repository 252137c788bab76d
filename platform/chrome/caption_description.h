// What a window's caption offers, read from the frame layout that draws it
// and the press being tracked: for assistive tools and probes, which must
// find a caption button and its state without looking at the frame's pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/messages.h"
#include "platform/api/types.h"
#include "platform/chrome/frame_painter.h"

namespace platform {

struct CaptionButtonDescription {
    CaptionButton button = CaptionButton::None;
    LRESULT hit = HTNOWHERE;  // what WM_NCHITTEST answers over it
    // The WM_SYSCOMMAND a click sends: SC_RESTORE where the button shows the
    // restore glyph, 0 for a greyed button. The system-menu icon opens the
    // menu (SC_MOUSEMENU).
    UINT command = 0;
    bool enabled = false;
    bool pressed = false;  // drawn pushed in: held, with the pointer on it
    bool held = false;     // a press on it is being tracked, wherever the pointer went
    bool hot = false;      // the pointer, as the last event left it, is over it
    RECT rect{};           // the window's coordinates (outer top-left at 0, 0)
};

struct CaptionDescription {
    HWND window = nullptr;
    RECT windowRect{};  // screen coordinates
    std::string title;
    bool active = false;  // drawn in the active caption's colours
    RECT caption{};       // the coloured band, the window's coordinates
    // The parts that are there, left to right: the system-menu icon, then
    // minimise, maximise (or restore) and close.
    std::vector<CaptionButtonDescription> buttons;

    // The part that is `button`, if the caption has it; it points into this
    // description.
    const CaptionButtonDescription* find(CaptionButton button) const;
};

// The caption of `window` on the running desktop; none for a window without
// one (or no window at all).
std::optional<CaptionDescription> DescribeCaption(HWND window);

} // namespace platform
