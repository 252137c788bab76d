#include "platform/x11/x11_surface_properties.h"

#include <gtest/gtest.h>

namespace platform::x11 {
namespace {

TEST(X11SurfaceProperties, Latin1TitlesBecomeUtf8)
{
    struct Case {
        std::string latin1;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"Kelvaro", "Kelvaro"},
        {"caf\xE9", "caf\xC3\xA9"},
        {"\x80\xA0\xFF", "\xC2\x80\xC2\xA0\xC3\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Latin1ToUtf8(c.latin1), c.utf8);
}

TEST(X11SurfaceProperties, IconDataIsSizeThenOpaqueArgbRows)
{
    Bitmap icon(3, 2, 0x102030);
    icon.at(2, 0) = 0xFFFFFF;
    icon.at(0, 1) = 0x000001;
    const std::vector<std::uint32_t> data = NetWmIconData(icon);
    const std::vector<std::uint32_t> expected = {3,          2,          0xFF102030, 0xFF102030, 0xFFFFFFFF,
                                                 0xFF000001, 0xFF102030, 0xFF102030};
    EXPECT_EQ(data, expected);
    EXPECT_TRUE(NetWmIconData(Bitmap()).empty());
}

} // namespace
} // namespace platform::x11
