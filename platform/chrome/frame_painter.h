// Paints a window's non-client area in the classic look: the raised frame,
// the caption with its icon, title and buttons, and the sunken client edge.
// It draws every non-client pixel and never a client one, so WM_NCPAINT can
// run at any time without disturbing what the program drew.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "platform/gfx/system_colors.h"
#include "platform/core/frame_layout.h"
#include "platform/api/types.h"

namespace platform {

struct Icon;

enum class CaptionButton { None, SysMenu, Minimize, Maximize, Close };

// Which button each caption part of the layout (kCaptionParts) is.
struct CaptionButtonOfHit {
    LRESULT hit;
    CaptionButton button;
};
inline constexpr std::array<CaptionButtonOfHit, 4> kCaptionButtons{{
    {HTSYSMENU, CaptionButton::SysMenu},
    {HTMINBUTTON, CaptionButton::Minimize},
    {HTMAXBUTTON, CaptionButton::Maximize},
    {HTCLOSE, CaptionButton::Close},
}};

// The caption button a hit-test code names; None for every other code.
CaptionButton CaptionButtonFromHit(LRESULT hit);

// What the frame shows besides its geometry; the state (maximised,
// minimised) and which buttons are greyed come from the layout.
struct FrameLook {
    std::string title;
    bool active = true;
    CaptionButton pressed = CaptionButton::None;  // drawn pushed in while tracked
    const Icon* smallIcon = nullptr;              // null: the default application icon
    ColorScheme scheme = ColorScheme::Classic;    // the desktop's system colours
};

// Paints everything of `layout` outside its client rectangle into
// `windowPixels`, which holds the whole window with (0, 0) at its outer
// top-left.
void PaintFrame(Bitmap& windowPixels, const FrameLayout& layout, const FrameLook& look);

// `text` as it fits in `width` pixels of `font`: whole if it fits, else the
// longest start of it followed by "...". When not even one character and the
// dots fit, the text itself is returned, for the caller to clip; a few
// pixels of the first letter say more than a lone ellipsis.
std::string FitCaptionText(const BitmapFont& font, std::string_view text, int width);

} // namespace platform
