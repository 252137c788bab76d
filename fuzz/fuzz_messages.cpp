// Fuzzes the platform's message, window, timer and GDI calls on a headless
// desktop that runs the real program's frame beside plain windows.
//
// The input is a script. Each step, run from the headless backend's script
// at a virtual time the input chooses, makes one call: post or send any
// message to any handle (live, destroyed or forged), pump, stall the clock,
// deliver a display event, show, place, time, paint, draw, create and
// destroy windows, make GetDC fail so the program's failure report comes
// up, and dismiss it. A top-level loop dispatches as the program's own would,
// so steps also run inside whatever modal loop a message has started (the
// message box, a move, the system menu), as input does for a real program.
//
// Everything is bounded, so an input that does not end is a bug, reported as
// a crash: the number of steps, the virtual time they span, the turns of the
// loop, the nesting of steps inside modal loops, and the virtual clock (the
// headless backend throws past its limit).
//
// Win32 passes pointers in some messages' parameters; a program that passes
// garbage there crashes on Windows too, so those get valid pointers instead
// of random numbers (see PointerParameters). Handles in parameters (HDC,
// HWND, HBRUSH) stay random: the platform must check every handle.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/blink_app.h"
#include "framework/frame_wnd.h"
#include "fuzz/fuzz_input.h"
#include "platform/core/desktop.h"
#include "failing_device_contexts.h"
#include "platform/core/device_context.h"
#include "platform/api/gdi_api.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/api/message_api.h"
#include "chrome_probe.h"
#include "platform/api/messages.h"
#include "platform/api/paint_api.h"
#include "platform/api/rect.h"
#include "platform/chrome/message_box.h"
#include "platform/chrome/system_menu.h"
#include "platform/api/window_api.h"
#include "platform/core/window_class.h"
#include "platform/api/window_styles.h"

#ifndef KELVARO_FUZZ_ENTRY
#define KELVARO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using fuzzing::FuzzInput;
using platform::Instant;
using std::chrono::milliseconds;

constexpr int kMaxSteps = 400;
constexpr Instant kMaxSpan = milliseconds(60'000);  // virtual time the steps may cover
constexpr Instant kWindDown = milliseconds(60'000); // virtual time the loops get to end after the last step
constexpr int kMaxCreated = 10;                     // windows the input creates besides the frame
constexpr int kMaxTimersSet = 24;                   // each may tick every 10 ms
constexpr std::size_t kMaxHeldDCs = 12;
constexpr int kMaxPumped = 64;
constexpr int kMaxNesting = 12;
constexpr long kMaxLoopTurns = 3'000'000;
constexpr const char* kPlainClass = "FuzzPlain";
constexpr std::size_t kMostWindowPixels = std::size_t{2048} * 1536;  // a window's pixels the memory gives

// An input that runs forever or breaks a promise of the platform: the
// fuzzer records it as a crash.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_messages: %s\n", what);
    std::abort();
}

// Win32 layouts of the structures some messages point to, for valid pointers.
struct WindowPos {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x, y, cx, cy;
    UINT flags;
};
struct NcCalcSizeParams {
    RECT rgrc[3];
    WindowPos* lppos;
};
struct CopyData {
    UINT_PTR dwData;
    DWORD cbData;
    void* lpData;
};
struct MdiCreate {
    LPCSTR szClass;
    LPCSTR szTitle;
    void* hOwner;
    int x, y, cx, cy;
    DWORD style;
    LPARAM lParam;
};

// Memory a message's pointer parameter may point to; it lives for the
// whole input, since a posted message is dispatched later.
struct Scratch {
    alignas(16) unsigned char bytes[512];
};

int g_timerProcCalls = 0;

void FuzzTimerProc(HWND window, UINT, UINT_PTR id, DWORD)
{
    // A callback that sometimes kills its own timer, as one-shot timers do.
    if (++g_timerProcCalls % 3 == 0)
        KillTimer(window, id);
}

// One input's run: the desktop, the program's frame, and what the steps
// have handed out so far.
class Session {
public:
    Session(FuzzInput& in, std::int32_t magnitude)
        : in_(in)
        , magnitude_(magnitude)
    {
        auto backend = std::make_unique<platform::HeadlessBackend>(RECT{0, 0, 1024, 768});
        backend_ = backend.get();
        backend_->setTimeLimit(kMaxSpan + kWindDown);
        backend_->setWindowManager(in_.flag());
        desktop_ = std::make_unique<platform::Desktop>(std::move(backend));
        // A window larger than this runs out of pixels, as under a memory
        // limit, so inputs that make one huge take that path too.
        desktop_->pixelMemory().setLargest(kMostWindowPixels);
    }

    void run()
    {
        startProgram();
        backend_->at(backend_->now(), [this] { step(); });
        mainLoop();
        tearDown();
    }

private:
    // ---- the program ------------------------------------------------------

    void startProgram()
    {
        if (in_.below(8) == 0)
            backend_->failNextCreate();
        theApp.m_pMainWnd = nullptr;
        theApp.m_nCmdShow = in_.below(4) == 0 ? in_.integer() : SW_SHOWDEFAULT;
        theApp.InitInstance();
        // As the process entry does: a frame whose window never came is deleted.
        CWnd* main = theApp.m_pMainWnd;
        if (main != nullptr && !IsWindow(main->GetSafeHwnd())) {
            theApp.m_pMainWnd = nullptr;
            delete main;
        }
        if (theApp.m_pMainWnd != nullptr)
            frame_ = theApp.m_pMainWnd->GetSafeHwnd();
        remember(frame_);
        HWND plain = CreateWindowExA(0, kPlainClass, "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 200, 200, 120, 90,
                                     nullptr, nullptr, nullptr, nullptr);
        remember(plain);
    }

    // The program's loop, bounded, and going on past WM_QUIT: a destroyed
    // frame quits, but the rest of the script must still run.
    void mainLoop()
    {
        long turns = 0;
        while (!finished_) {
            if (++turns > kMaxLoopTurns)
                Fail("the main loop did not reach the end of the script");
            MSG msg;
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT) {
                    DispatchMessageA(&msg);
                    ++dispatched_;
                }
                continue;
            }
            if (!finished_)
                desktop_->idle();
        }
    }

    // ---- the script -------------------------------------------------------

    void step()
    {
        checkPromises();
        if (finished_)
            return;
        if (in_.empty() || steps_ >= kMaxSteps || backend_->now() >= kMaxSpan) {
            finish();
            return;
        }
        ++steps_;
        // The next step is due whether or not this one returns (it may start
        // a modal loop that only a later step ends).
        // Mostly steps at the same moment or a few ticks apart, now and then a long pause.
        const int delay = in_.byte();
        const int ms = delay < 128 ? 0 : delay < 240 ? (delay - 128) * 5 : (delay - 239) * 500;
        const Instant next = backend_->now() + milliseconds(ms);
        backend_->at(next, [this] { step(); });

        if (nesting_ >= kMaxNesting) {
            // Deep inside modal loops: get out, as a user would.
            PostQuitMessage(0);
            return;
        }
        ++nesting_;
        runOne();
        --nesting_;
    }

    // The last step: every modal loop ends on WM_QUIT, then the main loop stops.
    void finish()
    {
        finished_ = true;
        PostQuitMessage(0);
    }

    void runOne()
    {
        switch (in_.below(26)) {
        case 0: post(); break;
        case 1: send(); break;
        case 2: pump(); break;
        case 3: stall(); break;
        case 4:
        case 6: displayEvent(); break;
        case 5: ShowWindow(window(), in_.integer()); break;
        case 7: setTimer(); break;
        case 8: KillTimer(window(), timerId()); break;
        case 9: updateRegion(); break;
        case 10: getDC(); break;
        case 11: textOut(); break;
        case 12: releaseDC(); break;
        case 13: dcState(); break;
        case 14: fillRect(); break;
        case 15: createWindow(); break;
        case 16: createFrame(); break;
        case 17: DestroyWindow(window()); break;
        case 18: failGetDC(); break;
        case 19: dismissBox(); break;
        case 20: windowText(); break;
        case 21: geometry(); break;
        case 22: activation(); break;
        case 23: PostQuitMessage(in_.integer()); break;
        case 24: backend_->failNextCreate(); break;
        case 25: windowLong(); break;
        }
        rememberOpenWindows();
    }

    // ---- choosing arguments -----------------------------------------------

    void remember(HWND handle)
    {
        if (handle != nullptr && seenSet_.insert(handle).second)
            seen_.push_back(handle);
    }

    void rememberOpenWindows()
    {
        for (const platform::MessageBoxDescription& box : seams::OpenMessageBoxes())
            remember(box.window);
        remember(seams::OpenSystemMenu());
    }

    // Any handle: live or destroyed windows, their neighbours, forged numbers.
    HWND window()
    {
        const std::uint8_t how = in_.byte();
        if (how < 16)
            return nullptr;
        if (how < 24)
            return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(in_.u64()));
        if (how < 32)
            return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(in_.byte()));
        if (seen_.empty())
            return nullptr;
        HWND chosen = seen_[in_.below(static_cast<std::uint32_t>(seen_.size()))];
        if (how < 40)
            return reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(chosen) + 1);
        if (how < 96 && frame_ != nullptr)
            return frame_;
        return chosen;
    }

    HDC dc()
    {
        const std::uint8_t how = in_.byte();
        if (how < 16)
            return nullptr;
        if (how < 32)
            return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(in_.u64()));
        if (how < 48 && !releasedDCs_.empty())
            return releasedDCs_[in_.below(static_cast<std::uint32_t>(releasedDCs_.size()))];
        if (heldDCs_.empty())
            return nullptr;
        return heldDCs_[in_.below(static_cast<std::uint32_t>(heldDCs_.size()))];
    }

    RECT rect()
    {
        return RECT{in_.integer(), in_.integer(), in_.integer(), in_.integer()};
    }

    UINT_PTR timerId() { return in_.below(4) == 0 ? static_cast<UINT_PTR>(in_.u64()) : in_.below(4); }

    UINT message()
    {
        static constexpr UINT kKnown[] = {
            WM_NULL, WM_CREATE, WM_DESTROY, WM_MOVE, WM_SIZE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS,
            WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, WM_PAINT, WM_CLOSE, WM_QUIT, WM_ERASEBKGND,
            WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_SETCURSOR, WM_GETMINMAXINFO, WM_WINDOWPOSCHANGING,
            WM_WINDOWPOSCHANGED, WM_NCCREATE, WM_NCDESTROY, WM_NCCALCSIZE, WM_NCHITTEST, WM_NCPAINT,
            WM_NCACTIVATE, WM_NCMOUSEMOVE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_NCLBUTTONDBLCLK,
            WM_NCRBUTTONDOWN, WM_NCRBUTTONUP, WM_NCRBUTTONDBLCLK, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
            WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR, WM_COMMAND, WM_SYSCOMMAND, WM_TIMER, WM_MOUSEMOVE,
            WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
            WM_CAPTURECHANGED, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_USER,
        };
        switch (in_.below(4)) {
        case 0:
            return in_.u32();
        case 1:
            return in_.u16();
        default:
            return kKnown[in_.below(sizeof kKnown / sizeof kKnown[0])];
        }
    }

    // A parameter: anything, a small signed number, two packed coordinates,
    // or one of the codes the platform acts on.
    std::uintptr_t parameter()
    {
        static constexpr std::uintptr_t kCodes[] = {
            SC_SIZE, SC_MOVE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE, SC_KEYMENU, SC_MOUSEMENU, SC_RESTORE,
            SC_SIZE | 8, SC_MOVE | HTCAPTION, HTCAPTION, HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTCLOSE,
            HTLEFT, HTBOTTOMRIGHT, VK_F4, VK_SPACE, VK_RETURN, VK_ESCAPE, VK_MENU, VK_LEFT, VK_DOWN,
            static_cast<std::uintptr_t>(KF_ALTDOWN_LPARAM), 0, 1, 2,
        };
        switch (in_.below(5)) {
        case 0:
            return static_cast<std::uintptr_t>(in_.u64());
        case 1:
            return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(in_.integer()));
        case 2:
            return static_cast<std::uintptr_t>(MAKELPARAM(in_.integer(), in_.integer()));
        default:
            return kCodes[in_.below(sizeof kCodes / sizeof kCodes[0])] | (in_.below(4) == 0 ? in_.byte() & 0x0F : 0);
        }
    }

    Scratch& scratch()
    {
        scratch_.push_back(std::make_unique<Scratch>());
        Scratch& s = *scratch_.back();
        for (unsigned char& b : s.bytes)
            b = in_.remaining() > 0 && in_.below(4) == 0 ? in_.byte() : 0;
        s.bytes[sizeof s.bytes - 1] = 0;
        return s;
    }

    // Text the input chooses, NUL-terminated, in memory that outlives the message.
    const char* string(std::size_t maxLength)
    {
        Scratch& s = scratch();
        const std::string text = in_.text(std::min(maxLength, sizeof s.bytes - 1));
        std::memcpy(s.bytes, text.data(), text.size());
        s.bytes[text.size()] = 0;
        return reinterpret_cast<const char*>(s.bytes);
    }

    // The messages whose parameters are pointers by contract get valid ones:
    // strings and buffers for the text messages, structures for the rest
    // (their handle and number fields random, their pointer fields valid).
    // The timer callback in a posted WM_TIMER is called by DispatchMessage,
    // so it is null or a real callback.
    void PointerParameters(UINT msg, WPARAM& wParam, LPARAM& lParam, bool posted)
    {
        auto point = [&lParam](void* p) { lParam = reinterpret_cast<LPARAM>(p); };
        switch (msg) {
        case WM_CREATE:
        case WM_NCCREATE: {
            Scratch& s = scratch();
            auto* cs = new (s.bytes) CREATESTRUCTA;
            cs->cx = in_.integer();
            cs->cy = in_.integer();
            cs->x = in_.integer();
            cs->y = in_.integer();
            cs->style = static_cast<LONG>(in_.u32());
            cs->dwExStyle = in_.u32();
            cs->lpszName = in_.flag() ? string(40) : nullptr;
            cs->lpszClass = in_.flag() ? kPlainClass : nullptr;
            point(cs);
            break;
        }
        case WM_SETTEXT:
        case 0x001A:  // WM_SETTINGCHANGE
        case 0x001B:  // WM_DEVMODECHANGE
            if (in_.below(8) == 0)
                lParam = 0;
            else
                point(const_cast<char*>(string(300)));
            break;
        case WM_GETTEXT:
        case 0x030C: {  // WM_ASKCBFORMATNAME
            Scratch& s = scratch();
            wParam = in_.below(sizeof s.bytes + 1);
            point(in_.below(8) == 0 && wParam == 0 ? nullptr : s.bytes);
            break;
        }
        case WM_NCCALCSIZE: {
            Scratch& s = scratch();
            auto* params = reinterpret_cast<NcCalcSizeParams*>(s.bytes);
            params->lppos = reinterpret_cast<WindowPos*>(s.bytes + 256);
            point(params);
            break;
        }
        case 0x004A: {  // WM_COPYDATA
            Scratch& s = scratch();
            auto* data = reinterpret_cast<CopyData*>(s.bytes);
            data->cbData = in_.below(256);
            data->lpData = s.bytes + 256;
            point(data);
            break;
        }
        case 0x0220: {  // WM_MDICREATE
            Scratch& s = scratch();
            auto* create = reinterpret_cast<MdiCreate*>(s.bytes);
            create->szClass = kPlainClass;
            create->szTitle = reinterpret_cast<const char*>(s.bytes + 256);
            point(create);
            break;
        }
        case WM_GETMINMAXINFO:
        case WM_WINDOWPOSCHANGING:
        case WM_WINDOWPOSCHANGED:
        case 0x007C:  // WM_STYLECHANGING
        case 0x007D:  // WM_STYLECHANGED
        case 0x002B:  // WM_DRAWITEM
        case 0x002C:  // WM_MEASUREITEM
        case 0x002D:  // WM_DELETEITEM
        case 0x0039:  // WM_COMPAREITEM
        case 0x004E:  // WM_NOTIFY
        case 0x0053:  // WM_HELP
        case 0x0087:  // WM_GETDLGCODE (a MSG, or null)
        case 0x0213:  // WM_NEXTMENU
        case 0x0214:  // WM_SIZING
        case 0x0216:  // WM_MOVING
        case 0x0219:  // WM_DEVICECHANGE
        case 0x0218:  // WM_POWERBROADCAST
            point(scratch().bytes);
            break;
        case WM_TIMER:
            if (posted)
                lParam = in_.flag() ? reinterpret_cast<LPARAM>(&FuzzTimerProc) : 0;
            break;
        default:
            break;
        }
    }

    // ---- the steps --------------------------------------------------------

    void post()
    {
        HWND target = window();
        const UINT msg = message();
        WPARAM wParam = parameter();
        LPARAM lParam = static_cast<LPARAM>(parameter());
        PointerParameters(msg, wParam, lParam, true);
        PostMessageA(target, msg, wParam, lParam);
    }

    void send()
    {
        HWND target = window();
        const UINT msg = message();
        WPARAM wParam = parameter();
        LPARAM lParam = static_cast<LPARAM>(parameter());
        PointerParameters(msg, wParam, lParam, false);
        SendMessageA(target, msg, wParam, lParam);
    }

    // A program's own loop inside a handler, bounded.
    void pump()
    {
        const int count = static_cast<int>(in_.below(kMaxPumped));
        HWND filter = in_.flag() ? window() : nullptr;
        UINT first = 0, last = 0;
        if (in_.below(4) == 0) {
            first = message();
            last = message();
        }
        const UINT remove = in_.below(4) == 0 ? PM_NOREMOVE : PM_REMOVE;
        for (int i = 0; i < count; ++i) {
            MSG msg;
            if (!PeekMessageA(&msg, filter, first, last, remove))
                break;
            if (msg.message == WM_QUIT) {
                if (remove == PM_REMOVE)
                    PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
                break;
            }
            DispatchMessageA(&msg);
        }
    }

    // The thread stops for a while, as a stopped or busy process does.
    void stall()
    {
        const Instant until = backend_->now() + milliseconds(in_.below(200) * 50);
        backend_->advanceTo(std::min(until, kMaxSpan));
    }

    platform::SurfaceId surface()
    {
        const std::uint8_t how = in_.byte();
        const auto count = static_cast<platform::SurfaceId>(backend_->surfaceCount());
        if (how < 8)
            return platform::kNoSurface;
        if (how < 16)
            return in_.u32();
        if (how < 24)
            return count + 1;
        if (how < 128)
            return 1;  // the frame, when it was made
        return count == 0 ? 1 : 1 + in_.below(count);
    }

    POINT point() { return POINT{in_.integer(), in_.integer()}; }

    void displayEvent()
    {
        using Type = platform::BackendEvent::Type;
        const platform::SurfaceId target = surface();
        const Instant now = backend_->now();
        platform::BackendEvent event;
        switch (in_.below(12)) {
        case 0:
            backend_->requestClose(now, target);
            return;
        case 1: {
            // What an X server can report (16-bit positions and sizes), or anything.
            RECT r;
            if (in_.flag() && magnitude_ == 0) {
                const int x = static_cast<std::int16_t>(in_.u16()), y = static_cast<std::int16_t>(in_.u16());
                r = RECT{x, y, x + in_.u16(), y + in_.u16()};
            } else {
                r = rect();
            }
            backend_->configure(now, target, r);
            return;
        }
        case 2:
            backend_->changeState(now, target, static_cast<platform::SurfaceState>(in_.below(4)));
            return;
        case 3:
            event = platform::BackendEvent::exposed(target, rect());
            break;
        case 4:
            event = platform::BackendEvent::focusChanged(target, in_.flag());
            break;
        case 5:
        case 6:
        case 7: {
            static constexpr Type kPointer[] = {Type::PointerMoved, Type::ButtonPressed, Type::ButtonReleased};
            // Read one at a time: the order of the input's bytes is the corpus's.
            const Type type = kPointer[in_.below(3)];
            const POINT position = point();
            const auto button = static_cast<platform::PointerButton>(1 + in_.below(3));
            const unsigned modifiers = in_.below(8);
            event = platform::BackendEvent::pointer(type, target, position, POINT{}, button, modifiers);
            break;
        }
        case 8:
            backend_->click(now, target, point(), static_cast<platform::PointerButton>(1 + in_.below(3)));
            return;
        case 9:
            backend_->drag(now, target, point(), point());
            return;
        default: {
            static constexpr UINT kKeys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F4, VK_MENU, VK_LEFT,
                                             VK_RIGHT, VK_UP, VK_DOWN, 'A', '0'};
            const UINT key = in_.flag() ? kKeys[in_.below(sizeof kKeys / sizeof kKeys[0])] : in_.byte();
            if (in_.flag()) {
                backend_->key(now, target, key, in_.below(8));
                return;
            }
            const bool pressed = in_.flag();
            event = platform::BackendEvent::key(pressed, target, key, in_.below(8));
            break;
        }
        }
        // DisplayLost is left out: it ends the process, by design.
        backend_->post(now, event);
    }

    void setTimer()
    {
        if (timersSet_ >= kMaxTimersSet)
            return;
        ++timersSet_;
        HWND target = window();
        const UINT_PTR id = timerId();
        UINT elapse;
        switch (in_.below(4)) {
        case 0: elapse = in_.below(10); break;
        case 1: elapse = in_.u32(); break;
        default: elapse = 10 + in_.u16() % 1000; break;
        }
        SetTimer(target, id, elapse, in_.flag() ? &FuzzTimerProc : nullptr);
    }

    void updateRegion()
    {
        HWND target = window();
        RECT r = rect();
        const bool whole = in_.flag();
        switch (in_.below(5)) {
        case 0:
        case 1:
            InvalidateRect(target, whole ? nullptr : &r, in_.flag());
            break;
        case 2:
        case 3:
            ValidateRect(target, whole ? nullptr : &r);
            break;
        default:
            if (in_.flag()) {
                UpdateWindow(target);
            } else {
                // A paint a program does itself, paired as it must be.
                PAINTSTRUCT paint;
                if (HDC painting = BeginPaint(target, &paint)) {
                    TextOutA(painting, in_.integer(), in_.integer(), "paint", 5);
                    EndPaint(target, &paint);
                }
            }
            break;
        }
    }

    void getDC()
    {
        HWND target = window();
        HDC got = in_.flag() ? GetDC(target) : GetWindowDC(target);
        if (got == nullptr)
            return;
        if (heldDCs_.size() >= kMaxHeldDCs) {
            ReleaseDC(nullptr, heldDCs_.front());
            releasedDCs_.push_back(heldDCs_.front());
            heldDCs_.erase(heldDCs_.begin());
        }
        heldDCs_.push_back(got);
    }

    void textOut()
    {
        HDC target = dc();
        const int x = in_.integer(), y = in_.integer();
        const char* text = in_.below(16) == 0 ? nullptr : string(64);
        const int length = text ? static_cast<int>(std::strlen(text)) : 0;
        int count = length;
        switch (in_.below(4)) {
        case 0: count = static_cast<int>(in_.below(static_cast<std::uint32_t>(length) + 1)); break;
        case 1: count = -static_cast<int>(in_.byte()); break;
        case 2: count = in_.flag() ? 0 : INT32_MIN; break;
        default: break;
        }
        TextOutA(target, x, y, text, count);
    }

    void releaseDC()
    {
        if (!heldDCs_.empty() && in_.below(4) != 0) {
            const std::size_t i = in_.below(static_cast<std::uint32_t>(heldDCs_.size()));
            ReleaseDC(window(), heldDCs_[i]);
            releasedDCs_.push_back(heldDCs_[i]);
            heldDCs_.erase(heldDCs_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ReleaseDC(window(), dc());
        }
    }

    void dcState()
    {
        HDC target = dc();
        switch (in_.below(7)) {
        case 0: SetTextColor(target, in_.u32()); break;
        case 1: SetBkColor(target, in_.u32()); break;
        case 2:
        case 3: SetBkMode(target, in_.flag() ? static_cast<int>(in_.below(4)) : in_.integer()); break;
        case 4: {
            const char* text = string(64);
            SIZE size;
            GetTextExtentPoint32A(target, text, static_cast<int>(std::strlen(text)), &size);
            break;
        }
        case 5: {
            TEXTMETRICA metrics;
            GetTextMetricsA(target, &metrics);
            RECT clip;
            GetClipBox(target, &clip);
            break;
        }
        default: {
            // The buffer holds the widths of any valid range; an inverted or
            // out-of-range one must be refused without writing.
            std::array<int, 257> widths{};
            const UINT first = in_.flag() ? in_.byte() : in_.u32();
            const UINT last = in_.flag() ? first + in_.below(256) : in_.u32();
            if (last >= first && last - first >= widths.size())
                break;
            GetCharWidth32A(target, first, last, widths.data());
            break;
        }
        }
    }

    void fillRect()
    {
        HDC target = dc();
        RECT r = rect();
        HBRUSH brush = nullptr;
        switch (in_.below(6)) {
        case 0:
        case 1: brush = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(in_.below(40))); break;
        case 2: brush = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(in_.u64())); break;
        case 3:
            brush = CreateSolidBrush(in_.u32());
            brushes_.push_back(brush);
            break;
        case 4:
            if (!brushes_.empty()) {
                brush = brushes_[in_.below(static_cast<std::uint32_t>(brushes_.size()))];
                if (in_.flag())
                    DeleteObject(brush);  // and then paint with the deleted brush
            }
            break;
        default:
            break;
        }
        FillRect(target, &r, brush);
    }

    DWORD style()
    {
        static constexpr DWORD kStyles[] = {
            WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_POPUP | WS_VISIBLE,
            WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MAXIMIZE,
            WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_MINIMIZE, WS_CHILD | WS_VISIBLE, WS_VISIBLE | WS_DISABLED, 0,
        };
        return in_.flag() ? in_.u32() : kStyles[in_.below(sizeof kStyles / sizeof kStyles[0])];
    }

    void createWindow()
    {
        if (created_ >= kMaxCreated)
            return;
        ++created_;
        const char* className = kPlainClass;
        switch (in_.below(6)) {
        case 0: className = AfxFrameClassName(); break;
        case 1: className = platform::kMessageBoxClass; break;  // a box nobody opened
        case 2: className = string(16); break;
        default: break;
        }
        const DWORD exStyle = in_.flag() ? in_.u32() : (in_.flag() ? WS_EX_CLIENTEDGE : 0);
        const DWORD windowStyle = style();
        const char* title = in_.flag() ? string(80) : nullptr;
        const int x = in_.integer(), y = in_.integer(), w = in_.integer(), h = in_.integer();
        HWND owner = window();
        remember(CreateWindowExA(exStyle, className, title, windowStyle, x, y, w, h, owner, nullptr, nullptr,
                                 nullptr));
    }

    // A framework frame besides the program's: it deletes itself when its
    // window goes, so only a frame whose window never came is deleted here.
    void createFrame()
    {
        if (created_ >= kMaxCreated)
            return;
        ++created_;
        auto* frame = new CFrameWnd;
        const DWORD frameStyle = style();
        // The framework's default rectangle is CW_USEDEFAULT, an extreme value too.
        const RECT where = in_.flag() && magnitude_ == 0 ? static_cast<const RECT&>(CFrameWnd::rectDefault) : rect();
        const char* title = string(40);
        if (frame->Create(nullptr, title, frameStyle, where))
            remember(frame->GetSafeHwnd());
        else
            delete frame;
    }

    // GetDC fails for a while and the frame gets a tick now: the program
    // puts up its failure report, and later ticks must not add another.
    void failGetDC()
    {
        seams::FailGetDCUntil(backend_->now() + milliseconds(in_.below(64) * 250));
        if (frame_ != nullptr)
            PostMessageA(frame_, WM_TIMER, in_.below(4), 0);
    }

    void dismissBox()
    {
        const std::vector<platform::MessageBoxDescription> boxes = seams::OpenMessageBoxes();
        if (boxes.empty())
            return;
        HWND box = boxes[in_.below(static_cast<std::uint32_t>(boxes.size()))].window;
        switch (in_.below(6)) {
        case 0: {
            static constexpr UINT kKeys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE};
            PostMessageA(box, WM_KEYDOWN, kKeys[in_.below(3)], 0);
            break;
        }
        case 1:
            PostMessageA(box, WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN_LPARAM);
            break;
        case 2:
            PostMessageA(box, in_.flag() ? WM_CLOSE : WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case 3:
            DestroyWindow(box);  // from outside, while its loop runs
            break;
        default:
            if (platform::Window* w = desktop_->find(box))
                backend_->click(backend_->now(), w->surface(), point());
            break;
        }
    }

    void windowText()
    {
        HWND target = window();
        switch (in_.below(3)) {
        case 0:
            SetWindowTextA(target, in_.below(8) == 0 ? nullptr : string(300));
            break;
        case 1: {
            Scratch& s = scratch();
            GetWindowTextA(target, reinterpret_cast<char*>(s.bytes),
                           in_.flag() ? static_cast<int>(in_.below(sizeof s.bytes + 1)) : -static_cast<int>(in_.u16()));
            break;
        }
        default:
            GetWindowTextLengthA(target);
            break;
        }
    }

    void geometry()
    {
        HWND target = window();
        RECT r;
        POINT p = point();
        switch (in_.below(4)) {
        case 0: GetWindowRect(target, &r); GetClientRect(target, &r); break;
        case 1:
        case 2: ScreenToClient(target, &p); break;
        default: IsIconic(target); IsZoomed(target); IsWindowVisible(target); break;
        }
    }

    void activation()
    {
        HWND target = window();
        switch (in_.below(4)) {
        case 0: EnableWindow(target, in_.flag()); break;
        case 1:
        case 2: SetActiveWindow(target); break;
        default: IsWindowEnabled(target); GetActiveWindow(); break;
        }
    }

    // Styles and user data, any value; the window procedure is a pointer,
    // and replacing it would only detach the frame from its object.
    void windowLong()
    {
        HWND target = window();
        static constexpr int kIndexes[] = {GWL_STYLE, GWL_EXSTYLE, GWLP_USERDATA, 0, -1, 4, 100};
        const int index = kIndexes[in_.below(sizeof kIndexes / sizeof kIndexes[0])];
        if (in_.flag())
            SetWindowLongPtrA(target, index, static_cast<LONG_PTR>(in_.flag() ? in_.u64() : style()));
        else
            GetWindowLongPtrA(target, index);
    }

    // ---- promises ---------------------------------------------------------

    // What must hold at any moment, whatever the input did.
    void checkPromises()
    {
        // A failure report that repeats is not stacked.
        if (seams::OpenMessageBoxes().size() > 1)
            Fail("more than one failure report is on screen");
        for (HWND handle : desktop_->windows()) {
            const platform::Window* w = desktop_->find(handle);
            if (platform::Width(w->rect()) < 0 || platform::Height(w->rect()) < 0)
                Fail("a window has a negative size");
            const bool fits = w->pixels().width() == platform::Width(w->rect()) &&
                              w->pixels().height() == platform::Height(w->rect());
            if (!fits && !w->lacksPixels())
                Fail("a window's pixels do not match its rectangle");
            if (w->lacksPixels() && !platform::IsEmpty(w->damage()))
                Fail("a window without pixels for its size has damage to show");
        }
    }

    // Everything the input made goes, and nothing is left behind for the next one.
    void tearDown()
    {
        // KELVARO_FUZZ_STATS=1 tells what an input did, to check seeds reach far.
        if (std::getenv("KELVARO_FUZZ_STATS") != nullptr)
            std::fprintf(stderr, "fuzz_messages: %d steps, %lld ms virtual, %ld dispatched, %zu windows seen\n",
                         steps_, static_cast<long long>(std::chrono::duration_cast<milliseconds>(backend_->now()).count()),
                         dispatched_, seen_.size());
        for (HDC held : heldDCs_)
            ReleaseDC(nullptr, held);
        heldDCs_.clear();
        for (int round = 0; round < 4 && !desktop_->windows().empty(); ++round) {
            for (HWND handle : desktop_->windows())
                DestroyWindow(handle);
        }
        if (!desktop_->windows().empty())
            Fail("windows are left after destroying them all");
        for (HBRUSH brush : brushes_)
            DeleteObject(brush);
        if (desktop_->deviceContexts().openCount() != 0)
            Fail("device contexts are left open after every window is gone");
        if (!seams::OpenMessageBoxes().empty() || seams::OpenSystemMenu() != nullptr)
            Fail("a message box or menu is still registered after its window is gone");
        if (theApp.m_pMainWnd != nullptr)
            Fail("the application still has a main window");
        for (HWND handle : seen_) {
            if (CWnd::FromHandlePermanent(handle) != nullptr)
                Fail("a framework object is still attached to a destroyed window");
        }
        // Leave the queue and timers of this desktop with it.
        desktop_.reset();
    }

    FuzzInput& in_;
    const std::int32_t magnitude_;
    platform::HeadlessBackend* backend_ = nullptr;
    std::unique_ptr<platform::Desktop> desktop_;
    HWND frame_ = nullptr;
    std::vector<HWND> seen_;
    std::set<HWND> seenSet_;
    std::vector<HDC> heldDCs_;
    std::vector<HDC> releasedDCs_;
    std::vector<HBRUSH> brushes_;
    std::vector<std::unique_ptr<Scratch>> scratch_;
    int steps_ = 0;
    long dispatched_ = 0;
    int nesting_ = 0;
    int created_ = 0;
    int timersSet_ = 0;
    bool finished_ = false;
};

void RegisterPlainClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kPlainClass;
    RegisterClassA(&wc);
    registered = true;
}

// KELVARO_FUZZ_MAGNITUDE=N keeps every coordinate and size within -N..N,
// to search past an open finding about extreme values; unset, any 32-bit
// value comes, as a program may pass.
std::int32_t Magnitude()
{
    static const std::int32_t magnitude = [] {
        const char* value = std::getenv("KELVARO_FUZZ_MAGNITUDE");
        return value ? static_cast<std::int32_t>(std::strtol(value, nullptr, 10)) : 0;
    }();
    return magnitude;
}

} // namespace

extern "C" int KELVARO_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size)
{
    RegisterPlainClass();
    FuzzInput in(data, size, Magnitude());
    try {
        Session session(in, Magnitude());
        session.run();
    } catch (const platform::HeadlessStall& stall) {
        std::fprintf(stderr, "fuzz_messages: %s\n", stall.what());
        Fail("a loop did not end after the script told every loop to stop");
    }
    return 0;
}
