// The desktop's scale: a table of settings and the scale they give, and the
// backend following RESOURCE_MANAGER and an XSETTINGS manager on a server.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/backends/x11/x11_desktop_scale.h"
#include "x11_backend_fixture.h"
#include "xsettings_blob.h"

namespace platform::x11::testing {
namespace {

constexpr const char* kFactor = "Gdk/WindowScalingFactor";

struct ScaleCase {
    const char* name;
    std::optional<std::vector<std::uint8_t>> xsettings;  // absent: no settings manager
    std::string resources;
    double scale;
    bool warns;
};

std::vector<std::uint8_t> Factor(std::int32_t value) { return SettingsBlob().integer(kFactor, value).bytes(); }

class SettingsToScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SettingsToScale, GiveTheScale)
{
    const ScaleCase& c = GetParam();
    const ScaleSetting factor = c.xsettings ? ReadXSettingsScale(*c.xsettings) : ScaleSetting{};
    const DesktopScale scale = ChooseDesktopScale(factor, ReadXftDpi(c.resources));
    EXPECT_EQ(scale.factor.value(), c.scale);
    EXPECT_EQ(!scale.warning.empty(), c.warns) << scale.warning;
    EXPECT_EQ(scale.warning.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsToScale,
    ::testing::Values(
        ScaleCase{"NoSettings", std::nullopt, "", 1, false},
        ScaleCase{"Dpi96", std::nullopt, "Xft.dpi:\t96\n", 1, false},
        ScaleCase{"Dpi72BelowOneIsOne", std::nullopt, "Xft.dpi:\t72\n", 1, false},
        ScaleCase{"Dpi107StaysOne", std::nullopt, "Xft.dpi:\t107\n", 1, false},
        ScaleCase{"Dpi108HalfGoesUp", std::nullopt, "Xft.dpi:\t108\n", 1.25, false},
        ScaleCase{"Dpi120", std::nullopt, "Xft.dpi:\t120\n", 1.25, false},
        ScaleCase{"Dpi131", std::nullopt, "Xft.dpi:\t131\n", 1.25, false},
        ScaleCase{"Dpi132", std::nullopt, "Xft.dpi:\t132\n", 1.5, false},
        ScaleCase{"Dpi144", std::nullopt, "Xft.dpi:\t144\n", 1.5, false},
        ScaleCase{"Dpi168", std::nullopt, "Xft.dpi:\t168\n", 1.75, false},
        ScaleCase{"Dpi179", std::nullopt, "Xft.dpi:\t179\n", 1.75, false},
        ScaleCase{"Dpi180", std::nullopt, "Xft.dpi:\t180\n", 2, false},
        ScaleCase{"Dpi192", std::nullopt, "Xft.dpi:\t192\n", 2, false},
        ScaleCase{"Dpi216", std::nullopt, "Xft.dpi:\t216\n", 2.25, false},
        ScaleCase{"Dpi240", std::nullopt, "Xft.dpi:\t240\n", 2.5, false},
        ScaleCase{"Dpi288", std::nullopt, "Xft.dpi:\t288\n", 3, false},
        ScaleCase{"Dpi768IsTheLargest", std::nullopt, "Xft.dpi:\t768\n", 8, false},
        ScaleCase{"Dpi780CappedFromAQuarterAbove", std::nullopt, "Xft.dpi:\t780\n", 8, true},
        ScaleCase{"DpiWithFraction", std::nullopt, "Xft.dpi: 155.9\n", 1.5, false},
        ScaleCase{"DpiWithFractionOverTheHalf", std::nullopt, "Xft.dpi: 156\n", 1.75, false},
        ScaleCase{"DpiAmongOtherResources", std::nullopt,
                  "! a comment\nXft.antialias:\t1\nXft.dpi:\t192\n*background:\tgrey\nXft.hinting:\t1", 2, false},
        ScaleCase{"LastDpiLineWins", std::nullopt, "Xft.dpi:\t96\nXft.dpi:\t288\n", 3, false},
        ScaleCase{"OtherNamesAreNotTheDpi", std::nullopt, "Xft.dpiX:\t192\nMy.Xft.dpi:\t192\n", 1, false},
        ScaleCase{"DpiAboveTheCapIsCapped", std::nullopt, "Xft.dpi:\t1000\n", 8, true},
        ScaleCase{"DpiZero", std::nullopt, "Xft.dpi:\t0\n", 1, true},
        ScaleCase{"DpiNegative", std::nullopt, "Xft.dpi:\t-192\n", 1, true},
        ScaleCase{"DpiAbsurd", std::nullopt, "Xft.dpi:\t40000\n", 1, true},
        ScaleCase{"DpiText", std::nullopt, "Xft.dpi:\thigh\n", 1, true},
        ScaleCase{"DpiWithUnit", std::nullopt, "Xft.dpi:\t192dpi\n", 1, true},
        ScaleCase{"DpiEmpty", std::nullopt, "Xft.dpi:\n", 1, true},
        ScaleCase{"DpiControlBytes", std::nullopt, std::string("Xft.dpi:\t19\x1b[2J\n"), 1, true},
        ScaleCase{"XSettingsOverDpi", Factor(2), "Xft.dpi:\t96\n", 2, false},
        ScaleCase{"XSettingsOneOverDpi", Factor(1), "Xft.dpi:\t192\n", 1, false},
        ScaleCase{"XSettingsBigEndian", SettingsBlob(true).integer(kFactor, 3).bytes(), "", 3, false},
        ScaleCase{"XSettingsAmongOthers",
                  SettingsBlob().string("Net/ThemeName", "Adwaita").integer("Xft/DPI", 98304).integer(kFactor, 2).bytes(),
                  "", 2, false},
        ScaleCase{"XSettingsWithoutTheFactorLeavesDpi", SettingsBlob().integer("Xft/DPI", 196608).bytes(),
                  "Xft.dpi:\t192\n", 2, false},
        ScaleCase{"XSettingsCapped", Factor(12), "", 8, true},
        ScaleCase{"XSettingsZero", Factor(0), "Xft.dpi:\t192\n", 1, true},
        ScaleCase{"XSettingsNegative", Factor(-2), "", 1, true},
        ScaleCase{"XSettingsAbsurd", Factor(40000), "", 1, true},
        ScaleCase{"XSettingsAsText", SettingsBlob().string(kFactor, "2").bytes(), "", 1, true},
        ScaleCase{"XSettingsTruncated", SettingsBlob().integer(kFactor, 2).truncatedBy(2).bytes(), "", 1, true},
        ScaleCase{"XSettingsBadByteOrder", std::vector<std::uint8_t>{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", 1, true},
        ScaleCase{"XSettingsCountBeyondTheData",
                  std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "", 1, true},
        ScaleCase{"XSettingsEmptyProperty", std::vector<std::uint8_t>{}, "Xft.dpi:\t192\n", 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The warnings are English and quote values written with a point, so their
// own numbers are written the same way, whatever C locale the program has
// taken by then: one with a decimal comma is made for the test, as the
// machine may have none.
TEST(DesktopScaleWarning, WritesItsNumbersWithAPointInEveryLocale)
{
    namespace fs = std::filesystem;
    const std::string localedef = ::kelvaro::xtest::FindProgram("localedef");
    ASSERT_FALSE(localedef.empty()) << "localedef is not installed (scripts/deps.sh test)";
    const fs::path folder = fs::temp_directory_path() / ("kelvaro-locale-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string error;
    ::kelvaro::xtest::ChildProcess::Options options;
    options.argv = {localedef, "-i", "de_DE", "-f", "UTF-8", (folder / "de_DE.UTF-8").string()};
    std::optional<::kelvaro::xtest::ChildProcess> make = ::kelvaro::xtest::ChildProcess::Spawn(options, error);
    ASSERT_TRUE(make) << error;
    const std::optional<::kelvaro::xtest::ExitStatus> made = make->waitForExit(::kelvaro::xtest::Deadline(std::chrono::seconds(30)));
    ASSERT_TRUE(made && made->exited && made->code == 0) << make->stderrText();

    ScopedEnvironment path("LOCPATH", folder.c_str());
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char comma[16];
    std::snprintf(comma, sizeof comma, "%g", 9.25);
    const std::string inGerman = comma;
    // 888 DPI is scale 9.25, above the largest the platform draws at.
    const DesktopScale scale = ChooseDesktopScale(ScaleSetting{}, ReadXftDpi("Xft.dpi:\t888\n"));
    std::setlocale(LC_ALL, "C");
    fs::remove_all(folder);
    ASSERT_EQ(inGerman, "9,25") << "the test's locale is not in effect";
    EXPECT_NE(scale.warning.find("asks for scale 9.25;"), std::string::npos) << scale.warning;
}

TEST(DesktopScaleWarning, QuotesWhatAnotherClientWroteOnOneShortLine)
{
    const std::string hostile = "\x1b]0;owned\x07" + std::string(500, 'x');
    const DesktopScale scale = ChooseDesktopScale(ScaleSetting{}, ReadXftDpi("Xft.dpi:\t" + hostile + "\n"));
    EXPECT_EQ(scale.factor, 1);
    EXPECT_EQ(scale.warning.find('\x1b'), std::string::npos);
    EXPECT_EQ(scale.warning.find('\x07'), std::string::npos);
    EXPECT_LT(scale.warning.size(), 200u);
}

// The backend on the test's server, with the desktop's settings changed by
// the observer's connection as a desktop's own tools would.
class DesktopScaleOnServer : public X11BackendTest {
protected:
    void TearDown() override
    {
        xcb_connection_t* c = observer_.connection();
        xcb_delete_property(c, observer_.root(), XCB_ATOM_RESOURCE_MANAGER);
        if (manager_ != XCB_WINDOW_NONE)
            xcb_destroy_window(c, manager_);
        xcb_flush(c);
        X11BackendTest::TearDown();
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_connection_t* c = observer_.connection();
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }

    void setResources(const std::string& text)
    {
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, observer_.root(),
                            XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, text.size(), text.data());
        xcb_flush(observer_.connection());
    }

    // Becomes the screen's settings manager, as the XSETTINGS protocol has one announce itself.
    void becomeSettingsManager(const std::vector<std::uint8_t>& settings)
    {
        xcb_connection_t* c = observer_.connection();
        manager_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, manager_, observer_.root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setSettings(settings);
        announce(manager_);
    }

    void announce(xcb_window_t owner)
    {
        xcb_connection_t* c = observer_.connection();
        const xcb_atom_t selection = atom("_XSETTINGS_S0");
        xcb_set_selection_owner(c, owner, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = observer_.root();
        message.type = atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = owner;
        xcb_send_event(c, 0, observer_.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
        xcb_flush(c);
    }

    std::uint32_t allEventMasks(xcb_window_t window)
    {
        xcb_connection_t* c = observer_.connection();
        auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        const std::uint32_t masks = reply ? reply->all_event_masks : 0;
        std::free(reply);
        return masks;
    }

    void setSettings(const std::vector<std::uint8_t>& settings)
    {
        const xcb_atom_t type = atom("_XSETTINGS_SETTINGS");
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, manager_, type, type, 8,
                            settings.size(), settings.data());
        xcb_flush(observer_.connection());
    }

    bool scaleBecomes(ScaleFactor scale)
    {
        return pumpUntil([&] { return backend_->desktopScale() == scale; });
    }

    xcb_window_t manager_ = XCB_WINDOW_NONE;
};

TEST_F(DesktopScaleOnServer, FollowsXftDpiThenASettingsManagerOverIt)
{
    EXPECT_EQ(backend_->desktopScale(), 1);
    setResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    EXPECT_TRUE(scaleBecomes(ScaleFactor::FromQuarters(6)));
    setResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
    EXPECT_TRUE(scaleBecomes(2));
    // A backend connecting now reads the same at once.
    std::string error;
    EXPECT_EQ(X11Backend::Connect(nullptr, error)->desktopScale(), 2) << error;

    becomeSettingsManager(Factor(3));
    EXPECT_TRUE(scaleBecomes(3));
    setSettings(Factor(1));
    EXPECT_TRUE(scaleBecomes(1));
    // The manager gone, Xft.dpi speaks again.
    xcb_destroy_window(observer_.connection(), manager_);
    xcb_flush(observer_.connection());
    manager_ = XCB_WINDOW_NONE;
    EXPECT_TRUE(scaleBecomes(2));
    setResources("Xft.dpi:\t96\n");
    EXPECT_TRUE(scaleBecomes(1));
}

// A high-contrast theme from the settings manager switches the colours, and
// the backend says so once at each change.
TEST_F(DesktopScaleOnServer, FollowsAHighContrastThemeLive)
{
    EXPECT_EQ(backend_->colorScheme(), ColorScheme::Classic);
    const std::size_t from = settle();
    becomeSettingsManager(SettingsBlob().string("Net/ThemeName", "HighContrast").bytes());
    EXPECT_TRUE(pumpUntil([&] { return backend_->colorScheme() == ColorScheme::HighContrastBlack; }));
    EXPECT_TRUE(waitFor(BackendEvent::Type::ColorSchemeChanged));
    setSettings(SettingsBlob().string("Net/ThemeName", "HighContrastInverse").bytes());
    EXPECT_TRUE(pumpUntil([&] { return backend_->colorScheme() == ColorScheme::HighContrastWhite; }));
    // Another setting changing leaves the scheme, and says nothing.
    setSettings(SettingsBlob().string("Net/ThemeName", "HighContrastInverse").integer("Xft/Hinting", 1).bytes());
    setSettings(SettingsBlob().string("Net/ThemeName", "Adwaita").bytes());
    EXPECT_TRUE(pumpUntil([&] { return backend_->colorScheme() == ColorScheme::Classic; }));
    drain();
    EXPECT_EQ(received(BackendEvent::Type::ColorSchemeChanged, from).size(), 3u);
}

// Notices another client forges of the settings changing or of their
// manager's end are no news: nothing is read, and the scale stays.
TEST_F(DesktopScaleOnServer, ForgedNoticesOfTheSettingsAreIgnored)
{
    becomeSettingsManager(Factor(2));
    ASSERT_TRUE(scaleBecomes(2));
    settle();
    const std::uint32_t before = requestMark();
    xcb_property_notify_event_t changed{};
    changed.response_type = XCB_PROPERTY_NOTIFY;
    changed.window = manager_;
    changed.atom = atom("_XSETTINGS_SETTINGS");
    xcb_destroy_notify_event_t gone{};
    gone.response_type = XCB_DESTROY_NOTIFY;
    gone.event = gone.window = manager_;
    for (int i = 0; i < 500; ++i) {
        observer_.forge(manager_, XCB_EVENT_MASK_PROPERTY_CHANGE, changed);
        observer_.forge(manager_, XCB_EVENT_MASK_STRUCTURE_NOTIFY, gone);
    }
    observer_.sync();
    drain();
    EXPECT_EQ(requestsBetween(before, requestMark()), 1u) << "only the round trip";
    EXPECT_EQ(backend_->desktopScale(), 2);
    // A real change still counts.
    setSettings(Factor(3));
    EXPECT_TRUE(scaleBecomes(3));
}

// Another client may name one of our own windows as the settings manager;
// watching it must not take the window's input away from us.
TEST_F(DesktopScaleOnServer, AForgedOwnerKeepsItsEventMasks)
{
    const SurfaceId id = showNew(RECT{25, 25, 100, 100});
    const std::uint32_t input = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE;
    ASSERT_EQ(allEventMasks(window(id)) & input, input);
    setResources("Xft.dpi:\t192\n");
    EXPECT_TRUE(scaleBecomes(2));
    announce(window(id));
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(allEventMasks(window(id)) & input, input);
    EXPECT_EQ(allEventMasks(observer_.root()) & XCB_EVENT_MASK_PROPERTY_CHANGE, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // It holds no settings: Xft.dpi still decides.
    EXPECT_EQ(backend_->desktopScale(), 2);
}

} // namespace
} // namespace platform::x11::testing
