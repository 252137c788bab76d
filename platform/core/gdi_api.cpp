// The GDI calls: thin over the desktop's DC table and brushes, drawing
// with the gfx primitives through a DC's target.
#include "platform/api/gdi_api.h"

#include <optional>
#include <string_view>
#include <utility>

#include "platform/api/rect.h"
#include "platform/core/desktop.h"
#include "platform/core/device_context.h"

using platform::DeviceContext;
using platform::FindDeviceContext;

// A window that lacks pixels for its size (its memory ran out) has no DC to
// give, so the program hears of it as it would of any DC it cannot have.
HDC GetDC(HWND window)
{
    platform::Window* target = platform::Desktop::windowOf(window);
    if (target == nullptr || target->lacksPixels())
        return nullptr;
    return platform::Desktop::get().deviceContextSource().acquire(window, platform::DCKind::Client);
}

HDC GetWindowDC(HWND window)
{
    platform::Window* target = platform::Desktop::windowOf(window);
    if (target == nullptr || target->lacksPixels())
        return nullptr;
    return platform::Desktop::get().deviceContextSource().acquire(window, platform::DCKind::Window);
}

int ReleaseDC(HWND window, HDC dc)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || context->kind == platform::DCKind::Paint)
        return 0;
    (void)window;  // Win32 ignores a mismatched window here, and so do we.
    return platform::Desktop::get().deviceContexts().close(dc) ? 1 : 0;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    std::optional<platform::DrawTarget> target = platform::TargetOf(*context);
    if (!target)
        return FALSE;
    const std::string_view string(text ? text : "", static_cast<std::size_t>(count));
    const platform::BitmapFont& font = *context->font;

    // Positions are worked out wide: a program may pass any int. The text's
    // top-left is at (x, y), the one alignment the platform has.
    const long long windowX = static_cast<long long>(target->origin.x) + x;
    const long long windowY = static_cast<long long>(target->origin.y) + y;
    const platform::Pixel ink = platform::PixelFromColorref(context->textColor);
    platform::Bitmap& pixels = target->window->pixels();
    if (context->backgroundMode == OPAQUE) {
        // An opaque run is the same pixels whatever was under it: a repeat
        // of a recent one is copied, with no glyph work.
        const RECT box = platform::Desktop::get().deviceContexts().textRuns().drawOpaque(
            pixels, font, platform::SaturatingAdd(0, windowX), platform::SaturatingAdd(0, windowY), string, ink,
            platform::PixelFromColorref(context->backgroundColor), target->clip);
        target->window->addDamage(box);
        if (!platform::IsEmpty(box) && context->kind != platform::DCKind::Window)
            target->window->noteClientText(string);
        return TRUE;
    }
    const long long width = font.textWidth(string);
    const RECT box = platform::Intersect(
        RECT{platform::SaturatingAdd(0, windowX), platform::SaturatingAdd(0, windowY),
             platform::SaturatingAdd(0, windowX + width), platform::SaturatingAdd(0, windowY + font.height())},
        target->clip);
    if (platform::IsEmpty(box))
        return TRUE;  // nothing of it lands in the window
    font.drawText(pixels, static_cast<int>(windowX), static_cast<int>(windowY), string, ink, std::nullopt,
                  target->clip);
    target->window->addDamage(box);
    if (context->kind != platform::DCKind::Window)
        target->window->noteClientText(string);
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || metrics == nullptr)
        return FALSE;
    const platform::BitmapFont& font = *context->font;
    *metrics = TEXTMETRICA{};
    metrics->tmHeight = font.height();
    metrics->tmAscent = font.ascent();
    metrics->tmDescent = font.descent();
    metrics->tmInternalLeading = font.internalLeading();
    metrics->tmAveCharWidth = font.averageCharWidth();
    metrics->tmMaxCharWidth = font.maxCharWidth();
    metrics->tmWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFF;
    metrics->tmDefaultChar = 0x80;
    metrics->tmBreakChar = ' ';
    metrics->tmPitchAndFamily = TMPF_FIXED_PITCH | 0x20;  // variable pitch, FF_SWISS
    metrics->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    size->cx = context->font->textWidth(std::string_view(text ? text : "", static_cast<std::size_t>(count)));
    size->cy = context->font->height();
    return TRUE;
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, int* widths)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || widths == nullptr || first > last || last > 0xFF)
        return FALSE;
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = context->font->charWidth(static_cast<unsigned char>(c));
    return TRUE;
}

namespace {

// The DC's drawing state as the Set and Get calls reach it: a Set returns
// the value it replaced, and both return `invalid` for a handle that is not
// a DC.
template <typename T>
T ExchangeState(HDC dc, T DeviceContext::*field, T value, T invalid)
{
    DeviceContext* context = FindDeviceContext(dc);
    return context ? std::exchange(context->*field, value) : invalid;
}

template <typename T>
T ReadState(HDC dc, T DeviceContext::*field, T invalid)
{
    const DeviceContext* context = FindDeviceContext(dc);
    return context ? context->*field : invalid;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) { return ExchangeState(dc, &DeviceContext::textColor, color, CLR_INVALID); }

COLORREF GetTextColor(HDC dc) { return ReadState(dc, &DeviceContext::textColor, CLR_INVALID); }

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return ExchangeState(dc, &DeviceContext::backgroundColor, color, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc) { return ReadState(dc, &DeviceContext::backgroundColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode)
{
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return ExchangeState(dc, &DeviceContext::backgroundMode, mode, 0);
}

int GetBkMode(HDC dc) { return ReadState(dc, &DeviceContext::backgroundMode, 0); }

int GetClipBox(HDC dc, RECT* rect)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (context == nullptr || rect == nullptr)
        return ERROR_REGION;
    std::optional<platform::DrawTarget> target = platform::TargetOf(*context);
    if (!target)
        return ERROR_REGION;
    *rect = platform::Offset(target->clip, -target->origin.x, -target->origin.y);
    return platform::IsEmpty(*rect) ? NULLREGION : SIMPLEREGION;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return platform::Desktop::exists() ? platform::Desktop::get().brushes().createSolid(color) : nullptr;
}

BOOL DeleteObject(HBRUSH brush)
{
    return platform::Desktop::exists() && platform::Desktop::get().brushes().remove(brush);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    DeviceContext* context = FindDeviceContext(dc);
    std::optional<platform::Pixel> color =
        platform::Desktop::exists() ? platform::Desktop::get().brushes().pixelOf(brush) : std::nullopt;
    if (context == nullptr || rect == nullptr || !color)
        return 0;
    std::optional<platform::DrawTarget> target = platform::TargetOf(*context);
    if (!target)
        return 0;
    RECT area = platform::Intersect(platform::Offset(*rect, target->origin.x, target->origin.y), target->clip);
    target->window->pixels().fill(area, *color);
    target->window->addDamage(area);
    return 1;
}
