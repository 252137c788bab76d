#include "platform/backends/x11/x11_surface_properties.h"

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

} // namespace
} // namespace platform::x11
