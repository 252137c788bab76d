// What the one read of the X resources gives: the part of a bounded read
// that counts, and the values the desktop's scale and the pointer's theme
// take from it.
#include <gtest/gtest.h>

#include "platform/backends/x11/x11_resource_watch.h"

namespace platform::x11::testing {
namespace {

TEST(ResourceWatch, ACutReadKeepsItsWholeLinesOnly)
{
    struct Case {
        const char* name;
        std::string_view text;
        bool cut;
        std::string_view expected;
    };
    const Case cases[] = {
        {"all read", "Xft.dpi:\t192\nXcursor.size:\t4", false, "Xft.dpi:\t192\nXcursor.size:\t4"},
        {"cut in a line", "Xft.dpi:\t192\nXcursor.size:\t4", true, "Xft.dpi:\t192\n"},
        {"cut after a line", "Xft.dpi:\t192\n", true, "Xft.dpi:\t192\n"},
        {"cut in the first line", "Xft.dpi:\t19", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeLines(c.text, c.cut), c.expected) << c.name;

    // Xft.dpi 19 from the cut line would have been a scale of its own.
    EXPECT_FALSE(ParseDesktopResources(WholeLines("Xft.dpi:\t19", true)).xftDpi);
}

TEST(ResourceWatch, TheValuesBothReadersTakeComeFromOneParse)
{
    const DesktopResources resources = ParseDesktopResources(
        "Xcursor.theme: Old\nXft.dpi:\t 144 \nXcursor.theme:\tAdwaita\n*background: grey\nXcursor.size: 48\n");
    EXPECT_EQ(resources.xftDpi, "144");
    EXPECT_EQ(resources.cursorTheme, "Adwaita") << "the last line naming it wins";
    EXPECT_EQ(resources.cursorSize, "48");
    EXPECT_EQ(ParseDesktopResources("*background: grey\n"), DesktopResources{});
}

} // namespace
} // namespace platform::x11::testing
