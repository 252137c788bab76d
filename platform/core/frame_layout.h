// Where the parts of a window's non-client area lie: frame, caption, caption
// buttons, client edge and client area, all in window coordinates (the
// window's outer top-left is (0, 0)). The painter draws from this and the
// hit test reads it, so what the user sees is what the mouse finds.
#pragma once

#include <array>

#include "platform/api/messages.h"
#include "platform/api/types.h"

namespace platform {

enum class FrameState { Normal, Maximized, Minimized };

enum class FrameKind {
    None,    // no border at all
    Thin,    // WS_BORDER alone: a 1 px line
    Dialog,  // WS_DLGFRAME (WS_CAPTION without WS_THICKFRAME) or WS_EX_DLGMODALFRAME: 3 px, fixed
    Sizing,  // WS_THICKFRAME: SM_CXFRAME, 4 px, the user can drag it
};

struct FrameLayout {
    SIZE window;  // outer size
    DWORD style = 0;
    DWORD exStyle = 0;
    FrameState state = FrameState::Normal;

    FrameKind frameKind = FrameKind::None;
    int frameThickness = 0;
    RECT inner;  // the window less its frame

    // Rectangles below are empty when the part is absent.
    RECT caption;      // the coloured band, SM_CYCAPTION - 1 tall
    RECT captionLine;  // the 1 px line under it
    RECT sysMenu;      // where the system-menu icon sits, at the caption's left end; buttons lie over it
    RECT minButton;
    RECT maxButton;
    RECT closeButton;
    RECT title;       // the room left for the title text
    RECT clientEdge;  // the outside of the 2 px sunken edge of WS_EX_CLIENTEDGE
    RECT client;      // empty, at the client origin, for a minimised window

    // Minimise and maximise come as a pair: with only one of the two styles
    // both buttons are shown and the other one is greyed.
    bool minEnabled = false;
    bool maxEnabled = false;

    // Border drags size the window only in the normal state.
    bool sizable() const { return frameKind == FrameKind::Sizing && state == FrameState::Normal; }
};

// The layout of a window of outer size `window`. Windows too small for their
// parts get empty or clipped rectangles, never inverted ones. Caption buttons
// are placed from the right and keep their full size; the icon keeps the
// caption's left end, and the title takes what is left between them. In a
// short caption the buttons overlap the icon and are hit first.
FrameLayout ComputeFrameLayout(SIZE window, DWORD style, DWORD exStyle, FrameState state);

// WM_NCHITTEST for a point in window coordinates: HTNOWHERE outside the
// window; the sizing codes on a sizable frame, with corner zones reaching
// SM_CXSIZE along each edge; HTBORDER on a fixed frame, on any frame of a
// maximised or minimised window, and on the client edge; the caption codes;
// HTCLIENT in the client area.
LRESULT HitTest(const FrameLayout& layout, POINT windowPoint);

// The smallest outer size the user may size a window to: the frame, the
// client edge, the caption with all its buttons and a strip of caption to
// drag it by.
SIZE MinimumTrackSize(DWORD style, DWORD exStyle);

// The WM_SYSCOMMAND a click on caption button `hit` (HTMINBUTTON,
// HTMAXBUTTON, HTCLOSE) stands for in this layout's state: SC_RESTORE for the
// minimise button of a minimised window and the maximise button of a
// maximised one. 0 when the button is absent or greyed.
UINT CaptionButtonCommand(const FrameLayout& layout, LRESULT hit);

// The caption's parts a press can land on, left to right: the hit-test code
// of each and where the layout keeps its rectangle.
struct CaptionPart {
    LRESULT hit;
    RECT FrameLayout::*rect;
};
inline constexpr std::array<CaptionPart, 4> kCaptionParts{{
    {HTSYSMENU, &FrameLayout::sysMenu},
    {HTMINBUTTON, &FrameLayout::minButton},
    {HTMAXBUTTON, &FrameLayout::maxButton},
    {HTCLOSE, &FrameLayout::closeButton},
}};

// The rectangle of the part `hit` names (one of kCaptionParts), empty for
// other codes; for tracking a pressed button.
RECT CaptionButtonRect(const FrameLayout& layout, LRESULT hit);

} // namespace platform
