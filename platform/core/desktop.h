// The platform's state for the one UI thread, all of it: the backend, the
// windows and their classes, the DCs and brushes, the message queue, the
// timers, activation and the pointer, and the parts the layers above keep
// here (the open message boxes, the open menu). The API functions are thin
// over this; nothing else in the platform keeps mutable state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/api/process_api.h"
#include "platform/backends/backend.h"
#include "platform/core/brush_table.h"
#include "platform/core/desktop_observer.h"
#include "platform/core/device_context.h"
#include "platform/core/language.h"
#include "platform/core/message_queue.h"
#include "platform/core/notifier.h"
#include "platform/core/timer_table.h"
#include "platform/core/window.h"
#include "platform/core/window_class.h"

namespace platform {

class Desktop {
public:
    explicit Desktop(std::unique_ptr<Backend> backend);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    static bool exists() { return current_ != nullptr; }
    static Desktop& get() { return *current_; }
    // The live window behind a handle on the running desktop; null without
    // a desktop or for any handle that is not a live window.
    static Window* windowOf(HWND handle) { return current_ != nullptr ? current_->find(handle) : nullptr; }

    Backend& backend() { return *backend_; }
    Instant now() const { return backend_->now(); }
    DWORD tickCount() const;
    RECT screenRect() const { return backend_->screenRect(); }
    // Whether the display shows the window's pixels: shown, and not
    // minimised unless, with nothing to iconify it, it is an iconic bar.
    bool showsPixelsOf(const Window& window) const
    {
        return window.shown() && (!window.minimized() || !backend_->iconifiesSurfaces());
    }
    // The system colour scheme the desktop's settings ask for, as last told.
    ColorScheme colorScheme() const { return colorScheme_; }

    // Windows, in creation order. find() returns null for any handle that is
    // not a live window, so forged and stale handles are harmless.
    Window* find(HWND handle);
    Window& add(std::unique_ptr<Window> window);
    void remove(HWND handle);
    std::vector<HWND> windows() const;
    // The first window, in creation order, that passes `test`; null if none.
    // It makes no list, so a look that finds nothing costs no allocation;
    // `test` must not create or destroy windows.
    template <typename Test>
    Window* firstWindow(Test test)
    {
        for (auto& [id, window] : windows_)
            if (test(*window))
                return window.get();
        return nullptr;
    }
    Window* windowForSurface(SurfaceId surface);

    MessageQueue& queue() { return queue_; }
    TimerTable& timers() { return timers_; }
    WindowClassTable& classes() { return classes_; }
    DeviceContextTable& deviceContexts() { return deviceContexts_; }
    // What GetDC and GetWindowDC ask: the table, unless a test put another
    // source in front of it.
    DeviceContextSource& deviceContextSource() { return dcSource_ ? *dcSource_ : deviceContexts_; }
    void setDeviceContextSource(std::unique_ptr<DeviceContextSource> source) { dcSource_ = std::move(source); }
    BrushTable& brushes() { return brushes_; }
    // Where windows get their pixels; a test may limit it.
    PixelMemory& pixelMemory() { return pixelMemory_; }

    HWND activeWindow() const { return active_; }
    // The process's main window: its first application window (on the
    // display, owned by none, not a popup) that is still alive.
    HWND mainWindow();
    // Moves activation, sending WM_NCACTIVATE and WM_ACTIVATE to both windows.
    // Where the display decides the keyboard focus, a window is activated
    // only once the focus is on it: until then this asks for the focus. A
    // popup takes the keyboard by its grab and is activated at once.
    void activate(HWND window);
    // Takes the window off the display; if it was active, activation goes
    // to its owner when that is shown, else nowhere.
    void hide(Window& window);

    // Translates every waiting backend event into messages and window changes.
    void pumpBackend();
    // The end of a tick, when nothing is due: the damage every window
    // gathered goes to the display in one step, then the thread sleeps until
    // the next timer or an event.
    void idle();
    // That one step alone, for tools and tests that look at the display
    // between ticks.
    void presentDamage();

    // Event sources the one wait watches beside the display. The desktop
    // does not own them; a notifier removes itself before it goes.
    void addNotifier(Notifier& notifier);
    void removeNotifier(Notifier& notifier);

    // The one observer of window changes, or none; the desktop does not own it.
    void setObserver(DesktopObserver* observer) { observer_ = observer; }
    void windowChanged(HWND window)
    {
        if (observer_ != nullptr)
            observer_->windowChanged(window);
    }

    // The pointer as the last event left it, for moves and sizes the
    // platform tracks itself.
    POINT pointerPosition() const { return pointer_; }
    PointerButton lastButton() const { return lastButton_; }
    // The window the last pointer event was over, for SetCursor, and the
    // cursor SetCursor last set.
    HWND pointerWindow() const { return pointerWindow_; }
    HCURSOR cursor() const { return cursor_; }
    void setCursorHandle(HCURSOR cursor) { cursor_ = cursor; }

    // Where the pointer was when the message last retrieved was made, for
    // GetMessagePos.
    POINT lastMessagePosition() const { return lastMessagePosition_; }
    void setLastMessagePosition(POINT position) { lastMessagePosition_ = position; }

    // What the process was started with; SW_SHOWDEFAULT takes its show state.
    const STARTUPINFOA& startupInfo() const { return startupInfo_; }
    void setStartupInfo(const STARTUPINFOA& info) { startupInfo_ = info; }
    // Where the text domains' catalogs come from (see LocaleDirectory);
    // a tool running the program from elsewhere names the build's.
    const std::string& localeDirectory() const { return localeDirectory_; }
    void setLocaleDirectory(std::string folder) { localeDirectory_ = std::move(folder); }
    // The language the catalogs are read in (UseUserLocale resets it).
    MessageLocale& messageLocale() { return messageLocale_; }

    // State that a layer above the core keeps for this desktop (the open
    // message boxes, the open menu): made on first use, gone with the desktop.
    template <typename Part>
    Part& part()
    {
        std::unique_ptr<PartHolder>& slot = parts_[std::type_index(typeid(Part))];
        if (!slot)
            slot = std::make_unique<Holder<Part>>();
        return static_cast<Holder<Part>&>(*slot).value;
    }

    // Why a window could not be created, for the process's error message.
    const std::string& lastError() const { return lastError_; }
    void setLastError(std::string error) { lastError_ = std::move(error); }

private:
    void handle(const BackendEvent& event);
    void handlePointer(Window& window, const BackendEvent& event);
    void handleKey(Window& window, const BackendEvent& event);
    // Another program destroyed the window's surface.
    void surfaceLost(Window& window);
    // Takes up the scheme the backend now reports; every window repaints.
    void followColorScheme();
    void postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void markActive(HWND window);
    void focusChanged(HWND window, bool focused);
    // Calls back the notifiers whose descriptor the last wait found ready or
    // whose deadline has passed.
    void runReadyNotifiers();

    struct PartHolder {
        virtual ~PartHolder() = default;
    };
    template <typename Part>
    struct Holder final : PartHolder {
        Part value;
    };

    static Desktop* current_;

    std::unique_ptr<Backend> backend_;
    // Before the windows, which draw on it until they go.
    PixelMemory pixelMemory_;
    std::map<std::uintptr_t, std::unique_ptr<Window>> windows_;
    // Even numbers, so an odd or small integer is never a window; counting
    // up, so a stale handle never names a newer window.
    std::uintptr_t nextHandle_ = 0x10010;
    WindowClassTable classes_;
    DeviceContextTable deviceContexts_;
    std::unique_ptr<DeviceContextSource> dcSource_;
    BrushTable brushes_;
    MessageQueue queue_;
    TimerTable timers_;
    POINT lastMessagePosition_{};
    HWND active_ = nullptr;
    // The window the display last said has the keyboard focus, where it says.
    HWND focused_ = nullptr;
    POINT pointer_{};
    PointerButton lastButton_ = PointerButton::Left;
    HWND pointerWindow_ = nullptr;
    HCURSOR cursor_ = nullptr;
    ColorScheme colorScheme_ = ColorScheme::Classic;

    // The last press, to tell a double-click from two clicks.
    struct Press {
        HWND window = nullptr;
        PointerButton button = PointerButton::Left;
        Instant time{};
        POINT position{};
        bool valid = false;
    } lastPress_;

    std::string lastError_;
    STARTUPINFOA startupInfo_{};
    std::string localeDirectory_ = LocaleDirectory();
    MessageLocale messageLocale_;
    std::map<std::type_index, std::unique_ptr<PartHolder>> parts_;
    // Parallel: a removed notifier's slot is cleared and dropped after the
    // callbacks, so one may go while the desktop walks the list.
    std::vector<Notifier*> notifiers_;
    std::vector<pollfd> watched_;
    DesktopObserver* observer_ = nullptr;
};

} // namespace platform
