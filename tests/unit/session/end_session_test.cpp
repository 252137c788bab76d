// The round of end-session messages over a desktop's windows: who is asked,
// in what order, where a refusal stops it, and what a window that appears
// or goes during the round gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/window_api.h"
#include "platform/session/end_session.h"

using namespace testing_support;

namespace {

// What each window heard, and how each answers; windows are told apart by
// their order of creation (their index here).
struct Round {
    std::vector<HWND> windows;
    std::vector<LRESULT> answers;
    std::vector<std::string> heard;
    // In the answer of this window: destroy the next one, or make a new one.
    int destroysNext = -1;
    int createsOne = -1;
};

Round* current = nullptr;

int IndexOf(HWND hwnd)
{
    for (std::size_t i = 0; i < current->windows.size(); ++i)
        if (current->windows[i] == hwnd)
            return static_cast<int>(i);
    return -1;
}

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = IndexOf(hwnd);
    if (message == WM_QUERYENDSESSION && index >= 0) {
        current->heard.push_back("query " + std::to_string(index) + " " + std::to_string(lParam));
        if (index == current->destroysNext)
            DestroyWindow(current->windows[static_cast<std::size_t>(index) + 1]);
        if (index == current->createsOne)
            current->windows.push_back(CreateTestWindow({"EndSessionWindow", &RecordingProc}));
        const LRESULT answer = current->answers[static_cast<std::size_t>(index)];
        return answer < 0 ? DefWindowProcA(hwnd, message, wParam, lParam) : answer;
    }
    if (message == WM_ENDSESSION && index >= 0)
        current->heard.push_back("end " + std::to_string(index) + " " + std::to_string(wParam));
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class EndSessionTest : public ::testing::Test {
protected:
    // Windows answering as given: TRUE, FALSE, or -1 for the default procedure's answer.
    void Make(std::vector<LRESULT> answers)
    {
        current = &state;
        state.answers = std::move(answers);
        for (std::size_t i = 0; i < state.answers.size(); ++i)
            state.windows.push_back(CreateTestWindow({"EndSessionWindow", &RecordingProc}));
        state.answers.push_back(TRUE);  // for a window made in a round
    }
    void TearDown() override { current = nullptr; }

    HeadlessSession session;
    Round state;
};

constexpr LPARAM kLogoff = ENDSESSION_LOGOFF;
const std::string kLogoffText = std::to_string(kLogoff);

TEST_F(EndSessionTest, EveryWindowIsAskedInTurnAndTheDefaultAnswerIsYes)
{
    Make({TRUE, -1, TRUE});
    EXPECT_TRUE(platform::QueryEndSession(session.desktop(), kLogoff));
    EXPECT_EQ(state.heard, (std::vector<std::string>{"query 0 " + kLogoffText, "query 1 " + kLogoffText,
                                                      "query 2 " + kLogoffText}));
}

TEST_F(EndSessionTest, TheFirstRefusalEndsTheRound)
{
    Make({TRUE, FALSE, TRUE});
    EXPECT_FALSE(platform::QueryEndSession(session.desktop(), kLogoff));
    EXPECT_EQ(state.heard, (std::vector<std::string>{"query 0 " + kLogoffText, "query 1 " + kLogoffText}));
}

TEST_F(EndSessionTest, AWindowGoneDuringTheRoundIsNotAskedAndOneMadeInItWaitsForTheNext)
{
    Make({TRUE, TRUE, TRUE});
    state.destroysNext = 0;
    state.createsOne = 2;
    EXPECT_TRUE(platform::QueryEndSession(session.desktop(), kLogoff));
    EXPECT_EQ(state.heard, (std::vector<std::string>{"query 0 " + kLogoffText, "query 2 " + kLogoffText}));
    ASSERT_EQ(state.windows.size(), 4u);

    // The end reaches every window alive now, the new one too.
    state.heard.clear();
    platform::SendEndSession(session.desktop(), true, kLogoff);
    EXPECT_EQ(state.heard, (std::vector<std::string>{"end 0 1", "end 2 1", "end 3 1"}));
}

} // namespace
