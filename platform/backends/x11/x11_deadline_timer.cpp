/*
 * Keeps a monotonic timerfd together with a record of what it was last set to, which lets arm and
 * disarm skip system calls that would change nothing. The caller arms it, polls the descriptor and
 * reports readiness through fired(), which updates the record alone.
 */
#include "platform/backends/x11/x11_deadline_timer.h"

#include <utility>

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform::x11 {

namespace {

// steady_clock is CLOCK_MONOTONIC, the timer's clock, so its readings are
// the timer's absolute times.
static_assert(std::chrono::steady_clock::is_steady);

timespec ToTimespec(std::chrono::steady_clock::time_point at)
{
    const auto since = at.time_since_epoch();
    // The cast drops the fraction, which becomes the nanoseconds: 2.5 s gives tv_sec 2 and tv_nsec
    // 500000000, below the full second the kernel would reject.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    timespec value{};
    value.tv_sec = static_cast<time_t>(seconds.count());
    value.tv_nsec = static_cast<long>(nanoseconds.count());
    // Zero would disarm the timer; the clock's start has long passed anyway.
    if (value.tv_sec <= 0 && value.tv_nsec <= 0)
        value.tv_nsec = 1;
    return value;
}

} // namespace

std::optional<DeadlineTimer> DeadlineTimer::Create()
{
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return DeadlineTimer(fd);
}

DeadlineTimer::DeadlineTimer(DeadlineTimer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , armed_(std::exchange(other.armed_, std::nullopt))
    , expired_(std::exchange(other.expired_, false))
{
}

DeadlineTimer& DeadlineTimer::operator=(DeadlineTimer&& other) noexcept
{
    // The old descriptor moves to `other`, whose destructor closes it; assigning to itself changes
    // nothing.
    std::swap(fd_, other.fd_);
    std::swap(armed_, other.armed_);
    std::swap(expired_, other.expired_);
    return *this;
}

DeadlineTimer::~DeadlineTimer()
{
    if (fd_ >= 0)
        close(fd_);
}

void DeadlineTimer::arm(std::chrono::steady_clock::time_point at)
{
    // Empty after fired(), so the same time armed again still reaches the kernel.
    if (armed_ == at)
        return;
    itimerspec setting{};
    setting.it_value = ToTimespec(at);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &setting, nullptr);
    armed_ = at;
    expired_ = false;
}

void DeadlineTimer::disarm()
{
    // A fired timer has no armed time but is still readable, so it must be set again too.
    if (!armed_ && !expired_)
        return;
    const itimerspec stopped{};
    timerfd_settime(fd_, 0, &stopped, nullptr);
    armed_.reset();
    expired_ = false;
}

void DeadlineTimer::fired()
{
    armed_.reset();
    expired_ = true;
}

} // namespace platform::x11
