// The RandR and Xinerama answers the backend reads itself: the lists after
// the 32-byte header, taken as far as they lie inside the answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backends/x11/x11_extension_requests.h"

namespace platform::x11::testing {
namespace {

// Builds X11 answers byte by byte in memory and checks what randr::Monitors and xinerama::Screens
// read back from them, so no display is needed. Put writes one value at an offset, MonitorsAnswer
// uses it to lay out a whole RandR answer, and the Xinerama test lays out its own. Each test then
// passes the bytes with a length, sometimes shorter than the buffer, and compares the result with
// the values written.
template <typename T>
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, T value)
{
    // Growth fills with zeros, so bytes skipped between fields, such as the one at offset 5 of a
    // monitor, read as 0.
    if (bytes.size() < at + sizeof value)
        bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A GetMonitors answer with `count` in its header and these monitors, each
// with `outputs` outputs after it.
std::vector<std::uint8_t> MonitorsAnswer(std::uint32_t count, const std::vector<randr::MonitorInfo>& monitors,
                                         std::uint16_t outputs)
{
    std::vector<std::uint8_t> bytes(32);
    // Written as given and not taken from monitors.size(), so a case can claim more monitors than
    // follow.
    Put(bytes, 12, count);
    std::size_t at = 32;
    for (const randr::MonitorInfo& m : monitors) {
        Put<std::uint32_t>(bytes, at, 0x1234);  // its name
        Put<std::uint8_t>(bytes, at + 4, m.primary ? 1 : 0);
        Put<std::uint16_t>(bytes, at + 6, outputs);
        // Put takes its width from the field's type; offsets two apart leave room for 16 bits
        // each.
        Put(bytes, at + 8, m.x);
        Put(bytes, at + 10, m.y);
        Put(bytes, at + 12, m.width);
        Put(bytes, at + 14, m.height);
        Put<std::uint32_t>(bytes, at + 16, 300);
        Put<std::uint32_t>(bytes, at + 20, 200);
        at += 24;
        // Moves `at` past the outputs too: with three, a monitor takes 24 + 12 = 36 bytes and the
        // second starts at 68.
        for (std::uint16_t i = 0; i < outputs; ++i, at += 4)
            Put<std::uint32_t>(bytes, at, 0x40 + i);
    }
    return bytes;
}

bool Same(const std::vector<randr::MonitorInfo>& a, const std::vector<randr::MonitorInfo>& b)
{
    // The sizes are compared first, since std::equal with three iterators would run past a shorter
    // b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
               return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height && x.primary == y.primary;
           });
}

TEST(RandrMonitors, AreReadPastEachMonitorsOutputsAndNoFurtherThanTheAnswer)
{
    const std::vector<randr::MonitorInfo> two{{-1920, 0, 1920, 1080, false}, {0, 0, 2560, 1440, true}};
    struct Case {
        const char* name;
        std::vector<std::uint8_t> answer;
        std::size_t cut;  // bytes taken off the end
        std::vector<randr::MonitorInfo> expected;
    };
    const Case cases[] = {
        {"without outputs", MonitorsAnswer(2, two, 0), 0, two},
        {"with three outputs each", MonitorsAnswer(2, two, 3), 0, two},
        {"a count larger than the list", MonitorsAnswer(5, two, 1), 0, two},
        {"the second cut short", MonitorsAnswer(2, two, 0), 4, {two[0]}},
        {"none", MonitorsAnswer(0, {}, 0), 0, {}},
    };
    for (const Case& c : cases) {
        // The cut shortens only the length passed. With 80 bytes and a cut of 4, the second
        // monitor, at 56 to 80, no longer fits in 76, though its bytes are still in the buffer.
        const std::vector<randr::MonitorInfo> read = randr::Monitors(c.answer.data(), c.answer.size() - c.cut);
        EXPECT_TRUE(Same(read, c.expected)) << c.name << ": " << read.size() << " monitors";
    }
    const std::vector<std::uint8_t> header(16);
    EXPECT_TRUE(randr::Monitors(header.data(), header.size()).empty()) << "shorter than a header";
}

TEST(XineramaScreens, AreReadNoFurtherThanTheAnswer)
{
    std::vector<std::uint8_t> answer(32);
    Put<std::uint32_t>(answer, 8, 3);
    const xinerama::ScreenInfo screens[] = {{0, 0, 1280, 1024}, {1280, -200, 1920, 1200}, {-800, 0, 800, 600}};
    for (std::size_t i = 0; i < 3; ++i) {
        Put(answer, 32 + i * 8, screens[i].x);
        Put(answer, 34 + i * 8, screens[i].y);
        Put(answer, 36 + i * 8, screens[i].width);
        Put(answer, 38 + i * 8, screens[i].height);
    }
    const std::vector<xinerama::ScreenInfo> all = xinerama::Screens(answer.data(), answer.size());
    // Stops the test here on a wrong size, as the loop below indexes `all`.
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(all[i].x, screens[i].x);
        EXPECT_EQ(all[i].y, screens[i].y);
        EXPECT_EQ(all[i].width, screens[i].width);
        EXPECT_EQ(all[i].height, screens[i].height);
    }
    // The third screen fills bytes 48 to 56, so a length of 55 drops it although the header still
    // says 3.
    EXPECT_EQ(xinerama::Screens(answer.data(), answer.size() - 1).size(), 2u) << "the last cut short";
}

} // namespace
} // namespace platform::x11::testing
