// The program when memory for its window's pixels runs out while it runs
// (a huge size under a memory limit): it goes on, says so in one line, the
// framework's failure report appears once as for any DC it cannot have, and
// a smaller size draws again. Each case runs out at another place: the
// window's own surface, the copy at the desktop's scale, and the message box
// that would report it.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/blink_app.h"
#include "chrome_probe.h"
#include "frame/blink_frame.h"
#include "greeting_pictures.h"
#include "headless_session.h"
#include "platform/api/gdi_api.h"
#include "platform/api/message_api.h"
#include "platform/api/program_name.h"
#include "platform/api/rect.h"
#include "same_pixels.h"

using namespace testing_support;
using platform::Bitmap;

namespace {

constexpr RECT kStart{25, 25, 100, 100};

struct ShortageCase {
    const char* name;
    int scale;
    std::optional<std::size_t> windowPixels;  // the largest window surface memory gives
    std::optional<std::size_t> scaledPixels;  // the largest copy at the scale
    SIZE huge;                                // the size the display gives it, in logical pixels
    bool boxShown;                            // the failure report gets its box
    std::vector<std::string> lines;           // everything on standard error, after the program's name
};

void PrintTo(const ShortageCase& c, std::ostream* os) { *os << c.name; }

const ShortageCase kCases[] = {
    {"surface", 1, 1024 * 768, std::nullopt, SIZE{3840, 2160}, true,
     {"not enough memory for a 3840 \u00d7 2160 window"}},
    {"scaled_copy", 2, std::nullopt, 1000 * 1000, SIZE{800, 600}, true,
     {"not enough memory for a 800 \u00d7 600 window"}},
    // The box needs more than the main window: its text goes to standard
    // error instead, once.
    {"message_box", 1, 10'000, std::nullopt, SIZE{200, 200}, false,
     {"not enough memory for a 200 \u00d7 200 window", "A required resource was unavailable."}},
};

// The client area as the display shows it, one pixel for each logical one.
Bitmap ShownClient(const Bitmap& screen, int scale)
{
    Bitmap part(platform::Width(kClient), platform::Height(kClient));
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            part.at(x, y) = screen.pixelOr((kClient.left + x) * scale, (kClient.top + y) * scale, 0x123456);
    return part;
}

RECT Physical(const RECT& logical, int scale)
{
    return RECT{logical.left * scale, logical.top * scale, logical.right * scale, logical.bottom * scale};
}

class PixelShortageTest : public ::testing::TestWithParam<ShortageCase> {};

TEST_P(PixelShortageTest, TheProgramGoesOnReportsOnceAndDrawsAgainAtASmallerSize)
{
    const ShortageCase& c = GetParam();
    HeadlessSession session(ms(600'000), c.scale);
    session.desktop().pixelMemory().setLargest(c.windowPixels);
    session.scaling().pixelMemory().setLargest(c.scaledPixels);

    // Ticks at 500 (the greeting) and 1000 .. 2000 (no DC); the window is
    // huge from 700 to 2200, then back at its size, so the tick at 3000
    // draws the greeting again: failed ticks did not flip the text.
    const RECT huge{25, 25, 25 + c.huge.cx, 25 + c.huge.cy};
    session.backend().configure(ms(700), kMainSurface, Physical(huge, c.scale));
    session.backend().configure(ms(2200), kMainSurface, Physical(kStart, c.scale));

    std::map<long long, bool> dcRefused;
    std::map<long long, std::size_t> boxes;
    for (long long t : {1001, 1501, 2001}) {
        session.backend().at(ms(t), [&, t] {
            HDC dc = GetDC(theApp.m_pMainWnd->m_hWnd);
            dcRefused[t] = dc == nullptr;
            if (dc != nullptr)
                ReleaseDC(theApp.m_pMainWnd->m_hWnd, dc);
            boxes[t] = seams::OpenMessageBoxes().size();
        });
    }
    session.backend().at(ms(2700), [] {
        for (const auto& box : seams::OpenMessageBoxes())
            PostMessageA(box.window, WM_KEYDOWN, VK_RETURN, 0);
    });
    Bitmap shown;
    bool dcAfter = false;
    session.backend().at(ms(3001), [&] {
        session.desktop().presentDamage();
        shown = ShownClient(session.backend().surface(kMainSurface)->screen, c.scale);
        HDC dc = GetDC(theApp.m_pMainWnd->m_hWnd);
        dcAfter = dc != nullptr;
        ReleaseDC(theApp.m_pMainWnd->m_hWnd, dc);
    });
    session.backend().requestClose(ms(3200), kMainSurface);

    ::testing::internal::CaptureStderr();
    const int status = session.runProgram();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    for (long long t : {1001, 1501, 2001}) {
        EXPECT_TRUE(dcRefused[t]) << "at " << t;
        EXPECT_EQ(boxes[t], c.boxShown ? 1u : 0u) << "at " << t;
    }
    std::string expected;
    for (const std::string& line : c.lines)
        expected += platform::ProgramName() + ": " + line + "\n";
    EXPECT_EQ(err, expected);
    EXPECT_TRUE(dcAfter);
    EXPECT_TRUE(SamePixels(shown, ExpectedClient("Hello World")));
    EXPECT_TRUE(seams::OpenMessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Places, PixelShortageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
