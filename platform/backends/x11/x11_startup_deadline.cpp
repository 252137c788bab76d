#include "platform/backends/x11/x11_startup_deadline.h"

#include <unistd.h>

#include "platform/api/program_name.h"
#include "platform/text/quoted_value.h"

namespace platform::x11 {
namespace {

// Async-signal-safe: the message was made in advance and reaches the handler
// through the timer's own value, so nothing here allocates or keeps state.
void Expired(int, siginfo_t* info, void*)
{
    if (info == nullptr || info->si_code != SI_TIMER)
        return;
    const auto* message = static_cast<const std::string*>(info->si_value.sival_ptr);
    std::size_t written = 0;
    while (written < message->size()) {
        const ssize_t n = write(STDERR_FILENO, message->data() + written, message->size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    _exit(1);
}

} // namespace

StartupDeadline::StartupDeadline(const std::string& displayName, std::chrono::seconds limit)
    : message_(ProgramName() + ": the display " + QuotedValue(displayName) + " did not answer within " +
               std::to_string(limit.count()) + " s\n")
{
    struct sigaction action{};
    action.sa_sigaction = &Expired;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGALRM, &action, &previous_) != 0)
        return;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_ptr = &message_;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
        sigaction(SIGALRM, &previous_, nullptr);
        return;
    }
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(limit.count());
    armed_ = timer_settime(timer_, 0, &when, nullptr) == 0;
    if (!armed_) {
        timer_delete(timer_);
        sigaction(SIGALRM, &previous_, nullptr);
    }
}

StartupDeadline::~StartupDeadline()
{
    if (!armed_)
        return;
    timer_delete(timer_);
    sigaction(SIGALRM, &previous_, nullptr);
}

} // namespace platform::x11
