#include "platform/chrome/message_box.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "platform/chrome/message_box_layout.h"
#include "platform/chrome/modal_loop.h"
#include "platform/chrome/own_window_class.h"
#include "platform/core/desktop.h"
#include "platform/core/device_context.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/font.h"
#include "platform/api/gdi_api.h"
#include "platform/gfx/icons.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/core/frame_layout.h"
#include "platform/api/paint_api.h"
#include "platform/api/process_api.h"
#include "platform/api/rect.h"
#include "platform/api/utf8.h"
#include "platform/core/desktop_colors.h"
#include "platform/core/window_monitor.h"
#include "platform/core/language.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

constexpr DWORD kBoxStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kBoxExStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;

using BoxState = MessageBoxState;
using BoxLayout = MessageBoxLayout;

MessageBoxRegistry& Boxes() { return Desktop::get().part<MessageBoxRegistry>(); }

BoxLayout LayOut(const BoxState& state)
{
    return LayOutMessageBox(state.info.caption, state.lines, state.info.type, state.info.unicode);
}

// MessageBoxW's text is kept in UTF-8, as the font draws it.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf8FromWide(LPCWSTR text)
{
    std::string out;
    for (const wchar_t* p = text; p != nullptr && *p != L'\0'; ++p) {
        const auto code = static_cast<char32_t>(*p);
        AppendUtf8(out, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? kReplacementCharacter : code);
    }
    return out;
}

// A window title is bytes in the code page: what it cannot hold shows as '?'.
std::string AnsiFromWide(LPCWSTR text)
{
    std::string out;
    for (const wchar_t* p = text; p != nullptr && *p != L'\0'; ++p)
        out += static_cast<unsigned>(*p) <= 0xFF ? static_cast<char>(*p) : '?';
    return out;
}

// The outer size that gives a client area of `client`.
SIZE OuterSizeFor(SIZE client)
{
    FrameLayout probe = ComputeFrameLayout(SIZE{400, 300}, kBoxStyle, kBoxExStyle, FrameState::Normal);
    return SIZE{client.cx + 400 - Width(probe.client), client.cy + 300 - Height(probe.client)};
}

void Paint(HWND handle, const BoxState& state)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(handle, &paint);
    const BoxLayout layout = LayOut(state);
    const BitmapFont& font = SystemFont();
    if (MessageBoxHasIcon(state.info.type)) {
        DrawThrough(dc, [&](Bitmap& pixels, POINT origin, const RECT& clip) {
            DrawIcon(pixels, origin.x + layout.icon.left, origin.y + layout.icon.top, StopIcon(), clip);
        });
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int y = layout.text.y;
    for (const std::string& line : state.lines) {
        if (state.info.unicode)
            DrawThrough(dc, [&](Bitmap& pixels, POINT origin, const RECT& clip) {
                font.drawTextUtf8(pixels, origin.x + layout.text.x, origin.y + y, line,
                                  PixelFromColorref(GetSysColor(COLOR_BTNTEXT)), std::nullopt, clip);
            });
        else
            TextOutA(dc, layout.text.x, y, line.c_str(), static_cast<int>(line.size()));
        y += font.height();
    }
    const bool pressed = state.buttonDown && state.pointerOnButton;
    RECT face{};
    DrawThrough(dc, [&](Bitmap& pixels, POINT origin, const RECT& clip) {
        face = Offset(DrawPushButton(pixels, Offset(layout.button, origin.x, origin.y),
                                     pressed ? ButtonState::Pressed : ButtonState::Default,
                                     CurrentColorScheme(), clip),
                      -origin.x, -origin.y);
    });
    // The button speaks the user's language.
    const std::string_view label = SystemText(kMessageBoxOkLabel);
    const int shift = pressed ? 1 : 0;
    DrawThrough(dc, [&](Bitmap& pixels, POINT origin, const RECT& clip) {
        font.drawTextUtf8(pixels, origin.x + face.left + (Width(face) - font.textWidthUtf8(label)) / 2 + shift,
                          origin.y + face.top + (Height(face) - font.height()) / 2 + shift, label,
                          PixelFromColorref(GetSysColor(COLOR_BTNTEXT)), std::nullopt, clip);
    });
    EndPaint(handle, &paint);
}

bool OnButton(const BoxState& state, LPARAM lParam)
{
    return Contains(LayOut(state).button, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

LRESULT BoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    BoxState* state = Boxes().claim(handle);
    if (state == nullptr && message == WM_NCCREATE && Boxes().expecting())
        return FALSE;  // a box that cannot be noted would never end
    if (state == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(handle, *state);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE)
            state->done = true;
        return 0;
    case WM_LBUTTONDOWN:
        state->buttonDown = state->pointerOnButton = OnButton(*state, lParam);
        InvalidateRect(handle, nullptr, TRUE);
        return 0;
    case WM_MOUSEMOVE:
        if (state->buttonDown && state->pointerOnButton != OnButton(*state, lParam)) {
            state->pointerOnButton = !state->pointerOnButton;
            InvalidateRect(handle, nullptr, TRUE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (state->buttonDown && OnButton(*state, lParam))
            state->done = true;
        state->buttonDown = false;
        InvalidateRect(handle, nullptr, TRUE);
        return 0;
    case WM_CLOSE:
        state->done = true;
        return 0;
    case WM_DESTROY:
        // Destroyed while its loop runs (its window taken by another
        // program, or its owner destroyed): the loop may be asleep in
        // GetMessage, so a thread message wakes it to see the box gone.
        if (!state->done) {
            state->done = true;
            PostMessageA(nullptr, WM_NULL, 0, 0);
        }
        return 0;
    case WM_NCDESTROY:
        Boxes().forget(handle);
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}


} // namespace

MessageBoxState* MessageBoxRegistry::find(HWND window) const
{
    auto it = boxes_.find(window);
    return it != boxes_.end() ? it->second : nullptr;
}

MessageBoxState* MessageBoxRegistry::claim(HWND window)
{
    if (MessageBoxState* state = find(window))
        return state;
    MessageBoxState* state = std::exchange(creating_, nullptr);
    if (state != nullptr) {
        try {
            boxes_[window] = state;
        } catch (const std::bad_alloc&) {
            creating_ = state;  // still expected: its window is refused
            return nullptr;
        }
        state->info.window = window;
    }
    return state;
}

void MessageBoxRegistry::sayInstead(std::string_view text)
{
    const std::size_t hash = std::hash<std::string_view>{}(text);
    if (unshown_ && hash == unshownText_)
        return;
    unshown_ = true;
    unshownText_ = hash;
    ReportError(text);
}

namespace {

// Makes the box's window for `state`; null when it cannot be had, for want
// of a display or of memory (its text, its window, its pixels).
HWND OpenBox(HWND owner, BoxState& state)
{
    Desktop& desktop = Desktop::get();
    HWND box = nullptr;
    try {
        state.lines = SplitMessageLines(state.info.text);
        RegisterOwnWindowClass(kMessageBoxClass, &BoxProc, CS_DBLCLKS, COLOR_BTNFACE);

        const BoxLayout layout = LayOut(state);
        const SIZE outer = OuterSizeFor(layout.client);
        // Centred on its owner, on the owner's monitor; with no owner shown,
        // on the primary monitor.
        RECT over = desktop.screenRect();
        RECT screen = desktop.screenRect();
        if (Window* ownerWindow = desktop.find(owner); ownerWindow != nullptr) {
            screen = MonitorOfWindow(desktop.backend(), *ownerWindow).rect;
            over = ownerWindow->minimized() ? screen : ownerWindow->rect();
        }
        const LONG left = over.left + (Width(over) - outer.cx) / 2;
        const LONG top = over.top + (Height(over) - outer.cy) / 2;
        const RECT placed = MovedInside(RECT{left, top, left + outer.cx, top + outer.cy}, screen);
        const int x = placed.left;
        const int y = placed.top;

        Boxes().expect(&state);
        box = CreateWindowExA(kBoxExStyle, kMessageBoxClass, state.info.caption.c_str(), kBoxStyle, x, y, outer.cx,
                              outer.cy, IsWindow(owner) ? owner : nullptr, nullptr, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        box = nullptr;
    }
    Boxes().expect(nullptr);
    return box;
}

int ShowMessageBox(HWND owner, BoxState& state)
{
    if (!Desktop::exists()) {
        ReportError(state.info.text);
        return IDOK;
    }
    HWND box = OpenBox(owner, state);
    if (box == nullptr) {
        // No window to show it in: the user still gets the message.
        Boxes().sayInstead(state.info.text);
        return 0;
    }
    Boxes().shown();

    const bool ownerWasEnabled = IsWindow(owner) && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOWNORMAL);

    RunModalLoop(box, [](const MSG&) { return ModalStep::Dispatch; }, [&] { return state.done; });

    if (ownerWasEnabled && IsWindow(owner))
        EnableWindow(owner, TRUE);
    DestroyWindow(box);
    return IDOK;
}

// The text a box that could not take it in says instead, with no memory of
// its own: the bytes as given, or for wide text a fixed line.
void SayInsteadOfBox(std::string_view text)
{
    if (Desktop::exists())
        Boxes().sayInstead(text);
    else
        ReportError(text);
}

} // namespace
} // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    platform::MessageBoxState state;
    try {
        state.info.caption = caption ? caption : "Error";
        state.info.text = text ? text : "";
    } catch (const std::bad_alloc&) {
        platform::SayInsteadOfBox(text ? text : "");
        return 0;
    }
    state.info.type = type;
    return platform::ShowMessageBox(owner, state);
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    platform::MessageBoxState state;
    try {
        state.info.caption = caption ? platform::AnsiFromWide(caption) : "Error";
        state.info.text = platform::Utf8FromWide(text);
    } catch (const std::bad_alloc&) {
        platform::SayInsteadOfBox("a message that could not be shown for want of memory");
        return 0;
    }
    state.info.unicode = true;
    state.info.type = type;
    return platform::ShowMessageBox(owner, state);
}
