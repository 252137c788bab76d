// What shows around the window, with and without a manager: the pointer's
// shape from the desktop's cursor theme over the border and the client
// area, and the frame in high-contrast colours while a settings manager's
// theme asks for them.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <xcb/xcb_cursor.h>
#include <xcb/xfixes.h>

#include "e2e_fixture.h"

namespace kelvaro::e2e {
namespace {

// Everything sent so far has been done by the server.
void Sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// The pointer's image as the server shows it.
struct PointerImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const PointerImage&) const = default;
};

// A short name of an image for failure messages.
void PrintTo(const PointerImage& image, std::ostream* out)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t p : image.pixels)
        hash = (hash ^ p) * 1099511628211ull;
    *out << image.width << "x" << image.height << " #" << std::hex << (hash & 0xFFFFFF) << std::dec;
}

std::optional<PointerImage> ReadPointerImage(xcb_connection_t* c)
{
    xcb_xfixes_get_cursor_image_reply_t* reply =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (reply == nullptr)
        return std::nullopt;
    PointerImage image{reply->width, reply->height, {}};
    const std::uint32_t* data = xcb_xfixes_get_cursor_image_cursor_image(reply);
    image.pixels.assign(data, data + xcb_xfixes_get_cursor_image_cursor_image_length(reply));
    std::free(reply);
    return image;
}

class AroundTheWindowTest : public E2eTest, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override
    {
        startDisplay(GetParam());
        ASSERT_TRUE(server());
        xcb_connection_t* c = observer().connection();
        xcb_xfixes_query_version_reply_t* version =
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr);
        ASSERT_NE(version, nullptr) << "the server has no XFIXES";
        std::free(version);
    }

    void setResources(const std::string& text)
    {
        xcb_connection_t* c = observer().connection();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, observer().root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                            8, static_cast<std::uint32_t>(text.size()), text.data());
        Sync(c);
    }

    // The image the pointer shows once it rests at `at`, read until it stops
    // changing: the server takes the motion and the window's cursor in turn.
    std::optional<PointerImage> pointerAt(POINT at)
    {
        observer().movePointer(at);
        std::optional<PointerImage> last;
        for (int stable = 0, i = 0; i < 50 && stable < 3; ++i) {
            std::this_thread::sleep_for(milliseconds(40));
            std::optional<PointerImage> now = ReadPointerImage(observer().connection());
            stable = now && last && *now == *last ? stable + 1 : 0;
            last = now;
        }
        return last;
    }

    // The theme's own image of `name`, shown by a window of the test's own.
    std::optional<PointerImage> themeImage(const char* name)
    {
        xcb_connection_t* c = observer().connection();
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_cursor_context_t* context = nullptr;
        if (xcb_cursor_context_new(c, screen, &context) < 0)
            return std::nullopt;
        const xcb_cursor_t cursor = xcb_cursor_load_cursor(context, name);
        const xcb_window_t window = xcb_generate_id(c);
        const std::uint32_t values[] = {1, cursor};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 400, 300, 60, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_CURSOR, values);
        xcb_map_window(c, window);
        Sync(c);
        std::optional<PointerImage> image = pointerAt(POINT{430, 330});
        xcb_destroy_window(c, window);
        xcb_free_cursor(c, cursor);
        xcb_cursor_context_free(context);
        Sync(c);
        return image;
    }
};

TEST_P(AroundTheWindowTest, ThePointerShowsTheThemesResizeShapeOverTheBorderOnly)
{
    // Adwaita names its shapes as the freedesktop list does; DMZ has only
    // the older names, which the platform falls back to.
    struct Theme {
        const char* name;
        const char* resize;  // the left-right shape, by a name the theme has
        const char* arrow;
    };
    const Theme themes[] = {{"Adwaita", "ew-resize", "default"}, {"DMZ-White", "sb_h_double_arrow", "left_ptr"}};
    for (const Theme& theme : themes) {
        SCOPED_TRACE(theme.name);
        if (access((std::string("/usr/share/icons/") + theme.name + "/cursors").c_str(), R_OK) != 0) {
            ADD_FAILURE() << "the cursor theme " << theme.name << " is not installed (scripts/deps.sh test)";
            continue;
        }
        setResources(std::string("Xcursor.theme:\t") + theme.name + "\nXcursor.size:\t24\n");
        const std::optional<PointerImage> resize = themeImage(theme.resize);
        const std::optional<PointerImage> arrow = themeImage(theme.arrow);
        ASSERT_TRUE(resize && arrow);
        ASSERT_NE(*resize, *arrow);

        KelvaroInstance* app = launchShown({{"XCURSOR_THEME", std::nullopt}, {"XCURSOR_SIZE", std::nullopt}});
        ASSERT_TRUE(app);
        ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
        const std::optional<PointerImage> client = pointerAt(app->rootPoint(POINT{30, 45}));
        const std::optional<PointerImage> border = pointerAt(app->rootPoint(POINT{1, 45}));
        const std::optional<PointerImage> back = pointerAt(app->rootPoint(POINT{35, 45}));
        ASSERT_TRUE(client && border && back);
        EXPECT_EQ(*client, *arrow) << "over the client area";
        EXPECT_EQ(*border, *resize) << "over the left border";
        EXPECT_EQ(*back, *arrow) << "back over the client area";
        observer().sendDeleteWindow(app->window());
        expectCleanExit(*app, Clock::now(), "exit");
    }
}

// The theme's shapes are read only when first shown, each with the cursor
// library opened for the moment; a theme named while the program runs
// gives every shape from the new theme, the ones already shown included.
TEST_P(AroundTheWindowTest, AThemeChangedWhileRunningGivesItsShapes)
{
    for (const char* theme : {"Adwaita", "DMZ-White"}) {
        if (access((std::string("/usr/share/icons/") + theme + "/cursors").c_str(), R_OK) != 0)
            FAIL() << "the cursor theme " << theme << " is not installed (scripts/deps.sh test)";
    }
    setResources("Xcursor.theme:\tDMZ-White\nXcursor.size:\t24\n");
    const std::optional<PointerImage> dmzArrow = themeImage("left_ptr");
    const std::optional<PointerImage> dmzResize = themeImage("sb_h_double_arrow");
    setResources("Xcursor.theme:\tAdwaita\nXcursor.size:\t24\n");
    const std::optional<PointerImage> adwaitaArrow = themeImage("default");
    ASSERT_TRUE(dmzArrow && dmzResize && adwaitaArrow);
    ASSERT_NE(*dmzArrow, *adwaitaArrow);

    KelvaroInstance* app = launchShown({{"XCURSOR_THEME", std::nullopt}, {"XCURSOR_SIZE", std::nullopt}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    const std::optional<PointerImage> before = pointerAt(app->rootPoint(POINT{30, 45}));
    ASSERT_TRUE(before);
    EXPECT_EQ(*before, *adwaitaArrow) << "the first theme's arrow";

    setResources("Xcursor.theme:\tDMZ-White\nXcursor.size:\t24\n");
    // The arrow already shown is given again; the resize shape is read for
    // the first time from the new theme.
    std::optional<PointerImage> arrow;
    WaitUntil(Deadline(kPatience), [&] {
        arrow = pointerAt(app->rootPoint(POINT{30, 45}));
        return arrow && *arrow == *dmzArrow;
    });
    ASSERT_TRUE(arrow);
    EXPECT_EQ(*arrow, *dmzArrow) << "over the client area after the change";
    const std::optional<PointerImage> border = pointerAt(app->rootPoint(POINT{1, 45}));
    ASSERT_TRUE(border);
    EXPECT_EQ(*border, *dmzResize) << "over the left border after the change";
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit");
}

// xsettingsd, as a desktop without GNOME or Xfce runs it, with settings in
// its configuration; a hangup makes it read the file again.
class SettingsDaemon {
public:
    SettingsDaemon(const std::string& display, const std::string& settings, std::string& error)
        : path_("/tmp/kelvaro-xsettingsd-XXXXXX")
    {
        const int fd = mkstemp(path_.data());
        if (fd >= 0)
            close(fd);
        write(settings);
        const std::string program = FindProgram("xsettingsd");
        if (program.empty()) {
            error = "xsettingsd is not installed (scripts/deps.sh test)";
            return;
        }
        ChildProcess::Options options;
        options.argv = {program, "-c", path_};
        options.environment = {{"DISPLAY", display}};
        child_ = ChildProcess::Spawn(options, error);
    }
    ~SettingsDaemon()
    {
        if (child_)
            child_->sendSignal(SIGTERM);
        unlink(path_.c_str());
    }

    bool running() const { return child_.has_value(); }
    void setTheme(const std::string& theme)
    {
        write("Net/ThemeName \"" + theme + "\"\n");
        child_->sendSignal(SIGHUP);
    }

private:
    void write(const std::string& settings) { std::ofstream(path_) << settings; }

    std::string path_;
    std::optional<ChildProcess> child_;
};

TEST_P(AroundTheWindowTest, OnADesktopScaledByItsSettingsThePointerIsScaledToo)
{
    // No size in the resources, and no Xft.dpi: only the settings manager's
    // scale says how large things are.
    setResources("Xcursor.theme:\tAdwaita\n");
    std::string error;
    SettingsDaemon daemon(server()->display(), "Gdk/WindowScalingFactor 2\n", error);
    ASSERT_TRUE(daemon.running()) << error;
    KelvaroInstance* app = launchShown({{"XCURSOR_THEME", std::nullopt}, {"XCURSOR_SIZE", std::nullopt}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == RECT{50, 50, 200, 200}; }))
        << "not scaled: " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    const std::optional<PointerImage> client = pointerAt(POINT{50 + 60, 50 + 90});
    ASSERT_TRUE(client);
    EXPECT_EQ(client->width, 48) << "the pointer is " << client->width << " pixels wide";
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit");
}

TEST_P(AroundTheWindowTest, AHighContrastThemeRecoloursTheFrameLiveAndBack)
{
    constexpr Rgb kPurple = 0x800080;  // High Contrast Black's active caption
    constexpr Rgb kBlackFace = 0x000000;
    std::string error;
    SettingsDaemon daemon(server()->display(), "Net/ThemeName \"Adwaita\"\n", error);
    ASSERT_TRUE(daemon.running()) << error;
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    const auto captionIs = [&](Rgb colour) {
        return WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == std::optional<Rgb>(colour); });
    };
    const auto buttonFaceIs = [&](Rgb colour) {
        const std::optional<ScreenImage> image = app->shot();
        return image && image->crop(app->layout().maxButton).mostlyNear(colour, 0.3);
    };
    ASSERT_TRUE(captionIs(0x000080)) << "the classic caption first";

    daemon.setTheme("HighContrast");
    EXPECT_TRUE(captionIs(kPurple)) << "the caption is " << std::hex << app->captionColour().value_or(0);
    EXPECT_TRUE(buttonFaceIs(kBlackFace));
    std::optional<ScreenImage> shot = app->shot();
    if (shot)
        saveShot(*shot, "high_contrast_black");

    daemon.setTheme("Adwaita");
    EXPECT_TRUE(captionIs(0x000080)) << "the caption is " << std::hex << app->captionColour().value_or(0);
    EXPECT_TRUE(buttonFaceIs(0xC0C0C0));
    expectSettled(*app, "back to the classic frame");
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit");
}

INSTANTIATE_TEST_SUITE_P(Managers, AroundTheWindowTest, ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         ManagerName);

} // namespace
} // namespace kelvaro::e2e
