// Event sources beside the display: the one wait watches their descriptors
// and deadlines, and the desktop calls them back on the UI thread between
// messages, in step with the timers.
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/core/notifier.h"

using namespace testing_support;

namespace {

class TestNotifier final : public platform::Notifier {
public:
    int fd = -1;
    std::optional<platform::Instant> due;
    std::function<void(short)> onReady;
    int calls = 0;

    int descriptor() const override { return fd; }
    std::optional<platform::Instant> deadline() const override { return due; }
    void ready(short revents) override
    {
        ++calls;
        if (onReady)
            onReady(revents);
    }
};

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hwnd = CreateTestWindow();
        ASSERT_NE(hwnd, nullptr);
        ASSERT_EQ(pipe(pipe_), 0);
        SetTimer(hwnd, 1, 100, nullptr);
    }
    void TearDown() override
    {
        close(pipe_[0]);
        close(pipe_[1]);
    }

    // The next message and the virtual time it came at.
    std::pair<UINT, long long> Next()
    {
        MSG msg;
        EXPECT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
        return {msg.message, std::chrono::duration_cast<std::chrono::milliseconds>(session.backend().now()).count()};
    }

    HeadlessSession session;
    HWND hwnd = nullptr;
    int pipe_[2] = {-1, -1};
};

TEST_F(NotifierTest, ReadyDescriptorRunsBeforeTheNextTimer)
{
    TestNotifier notifier;
    notifier.fd = pipe_[0];
    notifier.onReady = [&](short revents) {
        EXPECT_TRUE(revents & POLLIN);
        char byte;
        ASSERT_EQ(read(pipe_[0], &byte, 1), 1);
        PostMessageA(hwnd, WM_USER, 0, 0);
    };
    session.desktop().addNotifier(notifier);
    ASSERT_EQ(write(pipe_[1], "x", 1), 1);

    EXPECT_EQ(Next(), std::make_pair(UINT{WM_USER}, 0LL));
    EXPECT_EQ(notifier.calls, 1);
    // Quiet again: the wait goes on to the timer without calling it.
    EXPECT_EQ(Next().first, UINT{WM_TIMER});
    EXPECT_EQ(notifier.calls, 1);
    session.desktop().removeNotifier(notifier);
}

TEST_F(NotifierTest, DeadlineWakesTheWaitWithoutItsDescriptor)
{
    TestNotifier notifier;
    notifier.due = ms(30);
    notifier.onReady = [&](short revents) {
        EXPECT_EQ(revents, 0);
        notifier.due.reset();
        PostMessageA(hwnd, WM_USER, 0, 0);
    };
    session.desktop().addNotifier(notifier);

    EXPECT_EQ(Next(), std::make_pair(UINT{WM_USER}, 30LL));
    EXPECT_EQ(Next(), std::make_pair(UINT{WM_TIMER}, 100LL));
    EXPECT_EQ(notifier.calls, 1);
    session.desktop().removeNotifier(notifier);
}

TEST_F(NotifierTest, NotifierMayRemoveItselfAndOthersWhileCalled)
{
    TestNotifier first;
    TestNotifier second;
    first.fd = pipe_[0];
    second.fd = pipe_[0];
    first.onReady = [&](short) {
        session.desktop().removeNotifier(first);
        session.desktop().removeNotifier(second);
    };
    session.desktop().addNotifier(first);
    session.desktop().addNotifier(second);
    ASSERT_EQ(write(pipe_[1], "x", 1), 1);

    EXPECT_EQ(Next().first, UINT{WM_TIMER});
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

} // namespace
