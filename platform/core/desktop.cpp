#include "platform/core/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/api/messages.h"
#include "platform/api/process_api.h"
#include "platform/api/rect.h"
#include "platform/core/pixel_shortage.h"
#include "platform/core/window_messages.h"

namespace platform {

Desktop* Desktop::current_ = nullptr;

Desktop::Desktop(std::unique_ptr<Backend> backend)
    : backend_(std::move(backend))
{
    if (current_ != nullptr)
        throw std::logic_error("a desktop is already running on this thread");
    current_ = this;
    colorScheme_ = backend_->colorScheme();
}

Desktop::~Desktop()
{
    // Windows still alive belong to nobody now; their surfaces go without
    // messages, since the objects behind their procedures may be gone.
    for (auto& [id, window] : windows_) {
        if (window->surface() != kNoSurface)
            backend_->destroySurface(window->surface());
    }
    windows_.clear();
    current_ = nullptr;
}

DWORD Desktop::tickCount() const { return TickCountAt(now()); }

Window* Desktop::find(HWND handle)
{
    auto it = windows_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == windows_.end() ? nullptr : it->second.get();
}

Window& Desktop::add(std::unique_ptr<Window> window)
{
    const std::uintptr_t id = nextHandle_;
    nextHandle_ += 2;
    window->setHandle(reinterpret_cast<HWND>(id));
    Window& added = *window;
    windows_.emplace(id, std::move(window));
    return added;
}

void Desktop::remove(HWND handle)
{
    if (observer_ != nullptr && find(handle) != nullptr)
        observer_->windowRemoved(handle);
    if (active_ == handle)
        active_ = nullptr;
    if (focused_ == handle)
        focused_ = nullptr;
    windows_.erase(reinterpret_cast<std::uintptr_t>(handle));
}

std::vector<HWND> Desktop::windows() const
{
    std::vector<HWND> handles;
    for (const auto& [id, window] : windows_)
        handles.push_back(window->handle());
    return handles;
}

Window* Desktop::windowForSurface(SurfaceId surface)
{
    if (surface == kNoSurface)
        return nullptr;
    for (auto& [id, window] : windows_) {
        if (window->surface() == surface)
            return window.get();
    }
    return nullptr;
}

void Desktop::activate(HWND handle)
{
    Window* window = find(handle);
    if (!backend_->reportsFocus() || handle == focused_ || (window != nullptr && window->popupSurface())) {
        markActive(handle);
        return;
    }
    // Losing activation is the display's news too: the focus leaves a
    // window when it goes, or when another window takes it.
    // An iconic window cannot take the keyboard; asking would restore it.
    if (window != nullptr && window->shown() && !window->minimized() && window->surface() != kNoSurface)
        backend_->requestFocus(window->surface());
}

void Desktop::focusChanged(HWND handle, bool focused)
{
    if (focused) {
        focused_ = handle;
        markActive(handle);
        return;
    }
    if (focused_ == handle)
        focused_ = nullptr;
    if (active_ == handle)
        markActive(nullptr);
}

void Desktop::markActive(HWND handle)
{
    if (handle == active_)
        return;
    HWND previous = active_;
    active_ = handle;
    if (Window* window = find(previous)) {
        Send(*window, WM_NCACTIVATE, FALSE, 0);
        Send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
    }
    if (Window* window = find(handle)) {
        Send(*window, WM_NCACTIVATE, TRUE, 0);
        Send(handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    }
    if (observer_ != nullptr && active_ == handle)
        observer_->activationChanged(previous, handle);
}

void Desktop::hide(Window& window)
{
    if (window.shown()) {
        window.setShown(false);
        backend_->setState(window.surface(), SurfaceState::Hidden, false);
        windowChanged(window.handle());
    }
    if (active_ == window.handle()) {
        const Window* owner = find(window.owner());
        activate(owner != nullptr && owner->shown() ? owner->handle() : nullptr);
    }
}

namespace {

// Damage across most of a row goes as whole rows: a surface's rows lie end
// to end, so a display can send a band of them as one piece, and the few
// pixels more are the window's own, as it already shows them.
RECT WholeRowsWhereNearlyWhole(const RECT& damage, int width)
{
    if (width <= 0 || static_cast<long long>(Width(damage)) * 5 < static_cast<long long>(width) * 4)
        return damage;
    return RECT{0, damage.top, width, damage.bottom};
}

} // namespace

void Desktop::presentDamage()
{
    for (auto& [id, window] : windows_) {
        if (IsEmpty(window->damage()))
            continue;
        const RECT damage = WholeRowsWhereNearlyWhole(window->takeDamage(), window->pixels().width());
        if (window->surface() == kNoSurface || !showsPixelsOf(*window))
            continue;
        if (!backend_->present(window->surface(), window->pixels(), damage)) {
            const bool lacked = window->lacksPixels();
            window->markLacksPixels();
            ReportPixelShortage(*window, lacked);
        }
    }
}

void Desktop::idle()
{
    presentDamage();
    std::optional<Instant> deadline = timers_.nextDeadline();
    std::erase(notifiers_, nullptr);
    if (notifiers_.empty()) {
        backend_->waitUntil(deadline);
        return;
    }
    watched_.resize(notifiers_.size());
    for (std::size_t i = 0; i < notifiers_.size(); ++i) {
        watched_[i] = pollfd{notifiers_[i]->descriptor(), notifiers_[i]->events(), 0};
        if (const std::optional<Instant> own = notifiers_[i]->deadline(); own && (!deadline || *own < *deadline))
            deadline = own;
    }
    backend_->waitUntil(deadline, watched_);
    runReadyNotifiers();
}

void Desktop::addNotifier(Notifier& notifier)
{
    if (std::find(notifiers_.begin(), notifiers_.end(), &notifier) == notifiers_.end())
        notifiers_.push_back(&notifier);
}

void Desktop::removeNotifier(Notifier& notifier)
{
    std::replace(notifiers_.begin(), notifiers_.end(), &notifier, static_cast<Notifier*>(nullptr));
}

void Desktop::runReadyNotifiers()
{
    const Instant time = now();
    // Only those the wait watched: one added by a callback waits for the next.
    const std::size_t count = std::min(notifiers_.size(), watched_.size());
    for (std::size_t i = 0; i < count; ++i) {
        Notifier* notifier = notifiers_[i];
        if (notifier == nullptr)
            continue;
        const short revents = watched_[i].fd >= 0 ? watched_[i].revents : 0;
        const std::optional<Instant> due = notifier->deadline();
        if (revents != 0 || (due && *due <= time))
            notifier->ready(revents);
    }
    std::erase(notifiers_, nullptr);
}

void Desktop::pumpBackend()
{
    BackendEvent event;
    while (backend_->pollEvent(event))
        handle(event);
}

} // namespace platform
