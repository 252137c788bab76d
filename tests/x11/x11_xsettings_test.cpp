// The XSETTINGS reader on data another client wrote, and which themes ask
// for high contrast.
#include <gtest/gtest.h>

#include "platform/backends/x11/x11_high_contrast.h"
#include "platform/backends/x11/x11_xsettings.h"
#include "xsettings_blob.h"

namespace platform::x11::testing {
namespace {

TEST(DecodeXSettings, ReadsEveryTypeInEitherByteOrder)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::optional<XSettings> settings = DecodeXSettings(SettingsBlob(big)
                                                                      .integer("Gdk/WindowScalingFactor", -2)
                                                                      .string("Net/ThemeName", "HighContrast")
                                                                      .color("Gtk/Colour", 1, 2, 0xFFFF, 4)
                                                                      .string("Net/ThemeName", "Adwaita")
                                                                      .bytes());
        ASSERT_TRUE(settings);
        ASSERT_EQ(settings->size(), 3u);
        EXPECT_EQ(settings->at("Gdk/WindowScalingFactor").type, XSetting::Type::Integer);
        EXPECT_EQ(settings->at("Gdk/WindowScalingFactor").integer, -2);
        // The first entry of a name stands.
        EXPECT_EQ(settings->at("Net/ThemeName").text, "HighContrast");
        EXPECT_EQ(settings->at("Gtk/Colour").type, XSetting::Type::Color);
        EXPECT_EQ(settings->at("Gtk/Colour").color, (std::array<std::uint16_t, 4>{1, 2, 0xFFFF, 4}));
    }
}

TEST(DecodeXSettings, BrokenDataGivesNothing)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> badOrder = SettingsBlob().string("Net/ThemeName", "HighContrast").bytes();
    badOrder[0] = 2;
    const Case cases[] = {
        {"empty", {}},
        {"a byte order that is neither", badOrder},
        {"cut inside a string", SettingsBlob().string("Net/ThemeName", "HighContrast").truncatedBy(5).bytes()},
        {"cut inside a colour", SettingsBlob().color("Gtk/Colour", 1, 2, 3, 4).truncatedBy(2).bytes()},
        {"a type the format has not", SettingsBlob().string("Net/ThemeName", "HighContrast").unknownType("x").bytes()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeXSettings(c.bytes)) << c.name;
}

TEST(ColorSchemeOfTheme, OnlyTheHighContrastThemesAskForIt)
{
    struct Case {
        std::string_view theme;
        ColorScheme scheme;
    };
    const Case cases[] = {
        {"HighContrast", ColorScheme::HighContrastBlack},
        {"highcontrast", ColorScheme::HighContrastBlack},
        {"HighContrastInverse", ColorScheme::HighContrastWhite},
        {"HIGHCONTRASTINVERSE", ColorScheme::HighContrastWhite},
        {"Adwaita", ColorScheme::Classic},
        {"HighContrast ", ColorScheme::Classic},
        {"HighContrastInverse2", ColorScheme::Classic},
        {"", ColorScheme::Classic},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorSchemeOfTheme(c.theme), c.scheme) << '"' << c.theme << '"';
}

} // namespace
} // namespace platform::x11::testing
