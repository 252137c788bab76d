#include "platform/core/frame_layout.h"

#include <algorithm>

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/core/system_metrics_table.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// Gaps around the caption buttons and the title, in pixels. The buttons sit
// 2 px in from the caption's right end; close stands 2 px apart from the
// minimise/maximise pair, which touch.
constexpr int kButtonRightMargin = 2;
constexpr int kCloseGap = 2;
constexpr int kTitleMargin = 2;

int CaptionBandHeight() { return SystemMetric(SM_CYCAPTION) - SystemMetric(SM_CYBORDER); }

// The part of the caption the minimum track size keeps free for dragging.
int DragStripWidth() { return SystemMetric(SM_CXSIZE) / 2; }

bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
bool HasSysMenu(DWORD style) { return HasCaption(style) && (style & WS_SYSMENU) != 0; }
bool HasMinMaxPair(DWORD style)
{
    return HasSysMenu(style) && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) != 0;
}

FrameKind KindOfFrame(DWORD style, DWORD exStyle)
{
    if (style & WS_THICKFRAME)
        return FrameKind::Sizing;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        return FrameKind::Dialog;
    if (style & WS_BORDER)
        return FrameKind::Thin;
    return FrameKind::None;
}

int Thickness(FrameKind kind)
{
    switch (kind) {
    case FrameKind::None:
        return 0;
    case FrameKind::Thin:
        return SystemMetric(SM_CXBORDER);
    case FrameKind::Dialog:
        // A raised edge and one line of face colour inside it.
        return SystemMetric(SM_CXEDGE) + SystemMetric(SM_CXBORDER);
    case FrameKind::Sizing:
        return SystemMetric(SM_CXFRAME);
    }
    return 0;
}

// The width the caption buttons take from the caption's right end,
// margins included.
int ButtonsWidth(DWORD style)
{
    if (!HasSysMenu(style))
        return 0;
    int width = kButtonRightMargin + SystemMetric(SM_CXSIZE);
    if (HasMinMaxPair(style))
        width += kCloseGap + 2 * SystemMetric(SM_CXSIZE);
    return width;
}

// `r` moved inside `bounds` and never inverted, so a window too small for
// its parts yields empty rectangles rather than nonsense.
RECT Clamped(const RECT& r, const RECT& bounds)
{
    RECT c;
    c.left = std::clamp(r.left, bounds.left, bounds.right);
    c.top = std::clamp(r.top, bounds.top, bounds.bottom);
    c.right = std::clamp(r.right, c.left, bounds.right);
    c.bottom = std::clamp(r.bottom, c.top, bounds.bottom);
    return c;
}

// Which sizing code a point on a sizable frame gives. Corner zones reach
// SM_CXSIZE from each corner along the edges (half the window at most, so
// opposite corners never overlap), which makes them easy to grab on a 4 px
// frame.
LRESULT SizingHit(const FrameLayout& layout, POINT p)
{
    const LONG w = layout.window.cx;
    const LONG h = layout.window.cy;
    const LONG f = layout.frameThickness;
    const LONG gripX = std::min<LONG>(SystemMetric(SM_CXSIZE), w / 2);
    const LONG gripY = std::min<LONG>(SystemMetric(SM_CXSIZE), h / 2);

    const bool onLeft = p.x < f;
    const bool onRight = !onLeft && p.x >= w - f;
    const bool onTop = p.y < f;
    const bool onBottom = !onTop && p.y >= h - f;

    enum class Side { None, Low, High };
    Side horizontal = onLeft ? Side::Low : onRight ? Side::High : Side::None;
    Side vertical = onTop ? Side::Low : onBottom ? Side::High : Side::None;
    if (horizontal == Side::None)
        horizontal = p.x < gripX ? Side::Low : p.x >= w - gripX ? Side::High : Side::None;
    if (vertical == Side::None)
        vertical = p.y < gripY ? Side::Low : p.y >= h - gripY ? Side::High : Side::None;

    switch (vertical) {
    case Side::Low:
        return horizontal == Side::Low ? HTTOPLEFT : horizontal == Side::High ? HTTOPRIGHT : HTTOP;
    case Side::High:
        return horizontal == Side::Low ? HTBOTTOMLEFT : horizontal == Side::High ? HTBOTTOMRIGHT : HTBOTTOM;
    case Side::None:
        break;
    }
    return horizontal == Side::Low ? HTLEFT : HTRIGHT;
}

} // namespace

FrameLayout ComputeFrameLayout(SIZE window, DWORD style, DWORD exStyle, FrameState state)
{
    FrameLayout layout;
    layout.window = SIZE{std::max<LONG>(window.cx, 0), std::max<LONG>(window.cy, 0)};
    layout.style = style;
    layout.exStyle = exStyle;
    layout.state = state;

    const RECT bounds{0, 0, layout.window.cx, layout.window.cy};
    layout.frameKind = KindOfFrame(style, exStyle);
    layout.frameThickness = Thickness(layout.frameKind);
    const LONG f = layout.frameThickness;
    layout.inner = Clamped(RECT{f, f, bounds.right - f, bounds.bottom - f}, bounds);

    LONG belowCaption = layout.inner.top;
    if (HasCaption(style)) {
        const LONG band = CaptionBandHeight();
        const RECT& in = layout.inner;
        layout.caption = Clamped(RECT{in.left, in.top, in.right, in.top + band}, in);
        layout.captionLine =
            Clamped(RECT{in.left, in.top + band, in.right, in.top + SystemMetric(SM_CYCAPTION)}, in);
        belowCaption = std::max(layout.caption.bottom, layout.captionLine.bottom);
    }

    // Caption buttons, from the right. They keep their size; only a caption
    // narrower than the buttons themselves clips them.
    const RECT& cap = layout.caption;
    LONG titleRight = cap.right - kTitleMargin;
    if (HasSysMenu(style) && !IsEmpty(cap)) {
        const LONG bw = SystemMetric(SM_CXSIZE);
        const LONG bh = SystemMetric(SM_CYSIZE);
        const LONG top = cap.top + (CaptionBandHeight() - bh) / 2;
        const LONG closeRight = cap.right - kButtonRightMargin;
        layout.closeButton = Clamped(RECT{closeRight - bw, top, closeRight, top + bh}, cap);
        LONG leftmost = closeRight - bw;
        if (HasMinMaxPair(style)) {
            const LONG maxRight = leftmost - kCloseGap;
            layout.maxButton = Clamped(RECT{maxRight - bw, top, maxRight, top + bh}, cap);
            layout.minButton = Clamped(RECT{maxRight - 2 * bw, top, maxRight - bw, top + bh}, cap);
            leftmost = maxRight - 2 * bw;
            // The button that undoes the current state always works.
            layout.minEnabled = (style & WS_MINIMIZEBOX) != 0 || state == FrameState::Minimized;
            layout.maxEnabled = (style & WS_MAXIMIZEBOX) != 0 || state == FrameState::Maximized;
        }
        titleRight = leftmost - kTitleMargin;

        // The class's small icon, in a square as tall as the caption at its
        // left end, as the classic frame has it at every width; where the
        // caption is short the buttons lie over it, and over the title.
        // Dialog boxes have none.
        if (!(exStyle & WS_EX_DLGMODALFRAME))
            layout.sysMenu = Clamped(RECT{cap.left, cap.top, cap.left + CaptionBandHeight(), cap.bottom}, cap);
    }
    if (HasCaption(style)) {
        const LONG titleLeft = IsEmpty(layout.sysMenu) ? cap.left + kTitleMargin : layout.sysMenu.right + 1;
        layout.title = Clamped(RECT{titleLeft, cap.top, titleRight, cap.bottom}, cap);
    }

    const RECT belowArea = Clamped(RECT{layout.inner.left, belowCaption, layout.inner.right, layout.inner.bottom},
                                   layout.inner);
    if (state == FrameState::Minimized) {
        // Only the title bar of a minimised window is left.
        layout.client = RECT{belowArea.left, belowArea.top, belowArea.left, belowArea.top};
    } else if (exStyle & WS_EX_CLIENTEDGE) {
        const LONG edge = SystemMetric(SM_CXEDGE);
        layout.clientEdge = belowArea;
        layout.client = Clamped(Inflate(belowArea, -edge, -edge), belowArea);
    } else {
        layout.client = belowArea;
    }
    return layout;
}

LRESULT HitTest(const FrameLayout& layout, POINT p)
{
    const RECT bounds{0, 0, layout.window.cx, layout.window.cy};
    if (!Contains(bounds, p))
        return HTNOWHERE;
    if (!Contains(layout.inner, p))
        return layout.sizable() ? SizingHit(layout, p) : HTBORDER;
    if (Contains(layout.closeButton, p))
        return HTCLOSE;
    if (Contains(layout.maxButton, p))
        return HTMAXBUTTON;
    if (Contains(layout.minButton, p))
        return HTMINBUTTON;
    if (Contains(layout.sysMenu, p))
        return HTSYSMENU;
    if (Contains(layout.caption, p) || Contains(layout.captionLine, p))
        return HTCAPTION;
    if (Contains(layout.client, p))
        return HTCLIENT;
    if (Contains(layout.clientEdge, p))
        return HTBORDER;
    return HTNOWHERE;
}

SIZE MinimumTrackSize(DWORD style, DWORD exStyle)
{
    const LONG frame = 2 * Thickness(KindOfFrame(style, exStyle));
    const LONG edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 * SystemMetric(SM_CXEDGE) : 0;
    LONG width = edge;
    LONG height = edge;
    if (HasCaption(style)) {
        const LONG buttons = HasSysMenu(style) ? ButtonsWidth(style) : kTitleMargin;
        width = std::max(width, kTitleMargin + DragStripWidth() + buttons);
        height += SystemMetric(SM_CYCAPTION);
    }
    return SIZE{frame + width, frame + height};
}

UINT CaptionButtonCommand(const FrameLayout& layout, LRESULT hit)
{
    switch (hit) {
    case HTMINBUTTON:
        if (IsEmpty(layout.minButton) || !layout.minEnabled)
            return 0;
        return layout.state == FrameState::Minimized ? SC_RESTORE : SC_MINIMIZE;
    case HTMAXBUTTON:
        if (IsEmpty(layout.maxButton) || !layout.maxEnabled)
            return 0;
        return layout.state == FrameState::Maximized ? SC_RESTORE : SC_MAXIMIZE;
    case HTCLOSE:
        return IsEmpty(layout.closeButton) ? 0 : SC_CLOSE;
    default:
        return 0;
    }
}

RECT CaptionButtonRect(const FrameLayout& layout, LRESULT hit)
{
    for (const CaptionPart& part : kCaptionParts) {
        if (part.hit == hit)
            return layout.*part.rect;
    }
    return RECT{};
}

} // namespace platform
