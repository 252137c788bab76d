// Device contexts as a program gets them from GetDC: their default state,
// where they draw, and that each one handed out can be given back once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "headless_session.h"
#include "test_window.h"
#include "platform/core/desktop.h"
#include "failing_device_contexts.h"
#include "platform/core/device_context.h"
#include "platform/gfx/font.h"
#include "platform/api/gdi_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

using namespace testing_support;

namespace {

class DeviceContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hwnd = CreateTestWindow();
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        window = session.desktop().find(hwnd);
        window->pixels().fill(window->pixels().bounds(), kSentinel);
    }

    void TearDown() override { EXPECT_EQ(session.desktop().deviceContexts().openCount(), 0u); }

    static constexpr platform::Pixel kSentinel = 0x123456;
    HeadlessSession session;
    HWND hwnd = nullptr;
    platform::Window* window = nullptr;
};

TEST_F(DeviceContextTest, GetDCHandsOutTheDefaultState)
{
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    RECT clip;
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip, (RECT{0, 0, 63, 44}));

    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_EQ(tm.tmHeight, platform::SystemFont().height());
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);  // set means proportional, as in Win32
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hello World", 11, &extent));
    EXPECT_EQ(extent.cx, platform::SystemFont().textWidth("Hello World"));
    int widths[2];
    ASSERT_TRUE(GetCharWidth32A(dc, 'i', 'W', widths) == FALSE);  // a reversed range is refused
    ASSERT_TRUE(GetCharWidth32A(dc, 'W', 'X', widths));
    EXPECT_GT(widths[0], platform::SystemFont().charWidth('i'));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

TEST_F(DeviceContextTest, TextGoesToTheClientAreaAndNoFurther)
{
    HDC dc = GetDC(hwnd);
    ASSERT_TRUE(TextOutA(dc, 0, 0, "Hello World", 11));
    // Every pixel outside the client area keeps the sentinel.
    const RECT client{6, 25, 69, 69};
    int inkInside = 0;
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x) {
            const platform::Pixel p = window->pixels().at(x, y);
            if (!platform::Contains(client, POINT{x, y}))
                ASSERT_EQ(p, kSentinel) << x << "," << y;
            else if (p == 0)
                ++inkInside;
        }
    EXPECT_GT(inkInside, 50);
    // Opaque cells: the top-left cell is white where it is not ink.
    EXPECT_EQ(window->pixels().at(6, 25), 0xFFFFFFu);
    // Drawing made damage for the backend to present.
    EXPECT_FALSE(platform::IsEmpty(window->damage()));
    ReleaseDC(hwnd, dc);
}

TEST_F(DeviceContextTest, DrawingStateChangesStayWithTheirDC)
{
    HDC first = GetDC(hwnd);
    SetTextColor(first, RGB(255, 0, 0));
    SetBkMode(first, TRANSPARENT);
    HDC second = GetDC(hwnd);
    EXPECT_NE(first, second);
    EXPECT_EQ(GetTextColor(second), RGB(0, 0, 0));
    EXPECT_EQ(GetBkMode(second), OPAQUE);
    TextOutA(first, 0, 0, "W", 1);
    bool red = false;
    for (int x = 6; x < 20; ++x)
        red |= window->pixels().at(x, 30) == 0xFF0000u;
    EXPECT_TRUE(red);
    // Transparent: the cell background was not filled.
    EXPECT_EQ(window->pixels().at(6, 25), kSentinel);
    ReleaseDC(hwnd, first);
    ReleaseDC(hwnd, second);
}

TEST_F(DeviceContextTest, ReleasingIsOncePerDCAndBadHandlesAreRefused)
{
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(session.desktop().deviceContexts().openCount(), 1u);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
    EXPECT_EQ(session.desktop().deviceContexts().openCount(), 0u);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x4242)), nullptr);
    EXPECT_FALSE(TextOutA(reinterpret_cast<HDC>(0x77), 0, 0, "x", 1));
    HDC valid = GetDC(hwnd);
    // The released DC's slot is used again, under another handle: the old
    // one stays refused, and the new one is not given back through it.
    EXPECT_NE(valid, dc);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
    EXPECT_EQ(session.desktop().deviceContexts().openCount(), 1u);
    // Handles next to a live one name no DC.
    for (const std::uintptr_t near : {reinterpret_cast<std::uintptr_t>(valid) + 1,
                                      reinterpret_cast<std::uintptr_t>(valid) + 2})
        EXPECT_FALSE(TextOutA(reinterpret_cast<HDC>(near), 0, 0, "x", 1)) << std::hex << near;
    EXPECT_TRUE(TextOutA(valid, 0, 0, "x", 1));
    EXPECT_FALSE(TextOutA(valid, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(valid, 0, 0, "abc", -1));
    ReleaseDC(hwnd, valid);
}

TEST_F(DeviceContextTest, ADCOfAMinimisedOrDestroyedWindowDrawsNothing)
{
    ShowWindow(hwnd, SW_MINIMIZE);
    window->pixels().fill(window->pixels().bounds(), kSentinel);
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(TextOutA(dc, 0, 0, "Hello World", 11));
    // Without a manager the window is an iconic bar now: its title bar is
    // all there is, and a client DC has nothing to draw on.
    for (int y = 0; y < window->pixels().height(); ++y)
        for (int x = 0; x < window->pixels().width(); ++x)
            ASSERT_EQ(window->pixels().at(x, y), kSentinel);
    DestroyWindow(hwnd);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);  // still given back
}

TEST_F(DeviceContextTest, TheFailureSeamRefusesDCsUntilItsTime)
{
    seams::FailGetDCUntil(ms(300));
    EXPECT_EQ(GetDC(hwnd), nullptr);
    session.backend().advanceTo(ms(299));
    EXPECT_EQ(GetDC(hwnd), nullptr);
    session.backend().advanceTo(ms(300));
    HDC dc = GetDC(hwnd);
    EXPECT_NE(dc, nullptr);
    ReleaseDC(hwnd, dc);
}

TEST(FaultDemonstrationTest, TheFailureLengthIsWholeMillisecondsUpToADay)
{
    struct Case {
        const char* text;
        std::optional<long long> ms;
    };
    const Case cases[] = {
        {"0", 0},
        {"5000", 5000},
        {"86400000", 86'400'000},
        {"86400001", std::nullopt},              // past the longest failure
        {"9223372036855", std::nullopt},         // would overflow the clock's nanoseconds
        {"99999999999999999999", std::nullopt},  // past any integer
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12ab", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = seams::ParseFailureMilliseconds(c.text);
        ASSERT_EQ(parsed.has_value(), c.ms.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->count(), *c.ms);
        }
    }
}

TEST(FaultDemonstrationTest, AValueOutOfRangeIsWarnedAboutOnceAndIgnored)
{
    HeadlessSession session;
    HWND hwnd = CreateTestWindow();
    for (const char* value : {"99999999999999999999", "soon"}) {
        ScopedEnv env("KELVARO_FAIL_GETDC_MS", value);
        ::testing::internal::CaptureStderr();
        seams::FailGetDCFromEnvironment();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("ignoring KELVARO_FAIL_GETDC_MS=\""), std::string::npos) << err;
        HDC dc = GetDC(hwnd);
        EXPECT_NE(dc, nullptr);
        ReleaseDC(hwnd, dc);
    }
    DestroyWindow(hwnd);
}

} // namespace
