// Presses in quick succession: the second of two is a double-click, and a
// double-click ends the sequence, so the third press is a plain press again
// and the fourth a second double-click, on the client area and the frame
// alike.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/window_api.h"

using namespace testing_support;

namespace {

std::vector<UINT>* g_presses = nullptr;

// Records presses and leaves them unhandled otherwise; a frame press is
// not passed on, so the platform runs no move or menu in between.
LRESULT PressRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        if (g_presses != nullptr)
            g_presses->push_back(message);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

struct ClickCase {
    const char* name;
    POINT at;  // window coordinates
    UINT down;
    UINT doubleClick;
};

const ClickCase kClickCases[] = {
    {"ClientArea", POINT{30, 50}, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK},
    {"Caption", POINT{52, 13}, WM_NCLBUTTONDOWN, WM_NCLBUTTONDBLCLK},
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickSequence : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ClickSequence, AThirdPressStartsANewSequence)
{
    const ClickCase& c = GetParam();
    std::vector<UINT> presses;
    g_presses = &presses;
    HeadlessSession session;
    HWND hwnd = CreateTestWindow({"ClickSequence", &PressRecorder});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // Four clicks 100 ms apart, well within the double-click time.
    for (int i = 0; i < 4; ++i)
        session.backend().click(ms(100 + 100 * i), kMainSurface, c.at);
    session.backend().at(ms(1000), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    g_presses = nullptr;

    EXPECT_EQ(presses, (std::vector<UINT>{c.down, c.doubleClick, c.down, c.doubleClick}));
}

INSTANTIATE_TEST_SUITE_P(Core, ClickSequence, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
