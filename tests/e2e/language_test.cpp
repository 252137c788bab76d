// The real program in the user's language: on a real X server its window
// menu is the headless renderer's picture of the translated menu, pixel for
// pixel, whether the program runs from the build tree or from a copy
// installed under another prefix, whose catalogs are in share/locale
// beside its bin.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <algorithm>

#include "chrome_probe.h"
#include "e2e_fixture.h"
#include "keysyms.h"
#include "platform/api/language_api.h"
#include "platform/api/message_api.h"
#include "platform/api/rect.h"
#include "platform/core/frame_layout.h"
#include "platform/gfx/font.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/core/desktop.h"

namespace kelvaro::e2e {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable until the end of the scope.
class TemporaryEnv {
public:
    TemporaryEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~TemporaryEnv()
    {
        if (old_)
            setenv(name_.c_str(), old_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    TemporaryEnv(const TemporaryEnv&) = delete;
    TemporaryEnv& operator=(const TemporaryEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The window menu of a 75 x 75 overlapped window opened with Alt+Space, as
// the headless renderer draws it in `language`.
platform::Bitmap HeadlessMenu(const char* language)
{
    TemporaryEnv lang("LANG", "C.UTF-8");
    TemporaryEnv languageEnv("LANGUAGE", language);
    auto owned = std::make_unique<platform::HeadlessBackend>();
    platform::HeadlessBackend& backend = *owned;
    backend.setTimeLimit(std::chrono::milliseconds(10'000));
    platform::Desktop desktop(std::move(owned));
    desktop.setLocaleDirectory(KELVARO_LOCALE_BUILD_DIR);
    platform::UseUserLocale();

    WNDCLASSA wc;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "LanguageTestFrame";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "LanguageTestFrame", "Kelvaro", WS_OVERLAPPEDWINDOW, 25, 25, 75, 75, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    backend.key(std::chrono::milliseconds(0), 1, VK_SPACE, platform::kAlt);
    platform::Bitmap menu;
    backend.at(std::chrono::milliseconds(10), [&] {
        if (HWND open = seams::OpenSystemMenu())
            menu = backend.surface(desktop.find(open)->surface())->screen;
        PostQuitMessage(0);
    });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    std::setlocale(LC_ALL, "C");
    return menu;
}

// The program and its catalogs copied under a prefix of their own, as a
// package for another prefix installs them; removed afterwards.
class InstalledCopy {
public:
    InstalledCopy()
    {
        char pattern[] = "/tmp/kelvaro-prefix-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        prefix_ = pattern;
        fs::create_directories(prefix_ / "bin");
        fs::create_directories(prefix_ / "share");
        fs::copy_file(KELVARO_BINARY, prefix_ / "bin" / "kelvaro");
        fs::copy(KELVARO_LOCALE_BUILD_DIR, prefix_ / "share" / "locale", fs::copy_options::recursive);
    }
    ~InstalledCopy()
    {
        std::error_code ignored;
        if (!prefix_.empty())
            fs::remove_all(prefix_, ignored);
    }
    InstalledCopy(const InstalledCopy&) = delete;
    InstalledCopy& operator=(const InstalledCopy&) = delete;

    std::string binary() const { return prefix_.empty() ? std::string() : (prefix_ / "bin" / "kelvaro").string(); }

private:
    fs::path prefix_;
};

struct LanguageCase {
    const char* name;
    const char* language;
    bool installedCopy;
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LanguageTest : public E2eTest, public ::testing::WithParamInterface<LanguageCase> {
protected:
    void SetUp() override { startDisplay(WindowManager::None); }
};

TEST_P(LanguageTest, TheWindowMenuIsTheTranslatedPicture)
{
    const LanguageCase& c = GetParam();
    const platform::Bitmap expected = HeadlessMenu(c.language);
    ASSERT_GT(expected.width(), 0) << "the headless menu did not open";

    std::optional<InstalledCopy> copy;
    if (c.installedCopy)
        copy.emplace();
    std::string error;
    const EnvironmentChanges language{{"LANG", "C.UTF-8"}, {"LANGUAGE", c.language}};
    std::unique_ptr<KelvaroInstance> app =
        copy ? KelvaroInstance::LaunchBinary(&observer(), server()->display(), copy->binary(), language, error)
             : KelvaroInstance::Launch(&observer(), server()->display(), language, error);
    ASSERT_TRUE(app) << error;
    ASSERT_TRUE(app->waitForMapped(Deadline(kPatience))) << app->process().stderrText();

    observer().setInputFocus(app->window());
    ASSERT_TRUE(observer().chord({keysym::kAltLeft, keysym::kSpace}));
    xcb_window_t menu = XCB_WINDOW_NONE;
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        const std::vector<xcb_window_t> popups = app->messageBoxes();
        menu = popups.empty() ? xcb_window_t{XCB_WINDOW_NONE} : popups.front();
        return menu != XCB_WINDOW_NONE;
    })) << "no window menu; stderr: " << app->process().stderrText();
    const std::optional<RECT> at = observer().rootGeometry(menu);
    ASSERT_TRUE(at);
    EXPECT_EQ(platform::Width(*at), expected.width());
    EXPECT_EQ(platform::Height(*at), expected.height());

    int differing = -1;
    std::optional<ScreenImage> shot;
    WaitUntil(Deadline(kPatience), [&] {
        shot = observer().capture(*at);
        if (!shot || shot->width() != expected.width() || shot->height() != expected.height())
            return false;
        differing = 0;
        for (int y = 0; y < shot->height(); ++y)
            for (int x = 0; x < shot->width(); ++x)
                differing += (shot->at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF);
        return differing == 0;
    });
    EXPECT_EQ(differing, 0) << "pixels unlike the headless picture"
                            << (shot ? "; saved as " + saveShot(*shot, "menu_" + std::string(c.name)) : "");

    ASSERT_TRUE(observer().chord({keysym::kEscape}));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().exists(menu); })) << "the menu stayed";
    observer().click(app->rootPoint(app->layout().closeButton));
    expectCleanExit(*app, Clock::now(), "exit after the menu");
    EXPECT_EQ(app->process().stderrText(), "");
}

// The ink of `colour` in `r` of `image`, cropped to its bounding box, as
// rows of '#' and '.': text compared wherever the layout put it.
std::string InkOf(const ScreenImage& image, const RECT& r, Rgb colour)
{
    LONG left = r.right, top = r.bottom, right = r.left, bottom = r.top;
    for (LONG y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, image.height()); ++y)
        for (LONG x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, image.width()); ++x)
            if ((image.at(x, y) & 0xFFFFFF) == colour) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    std::string rows;
    for (LONG y = top; y < bottom; ++y) {
        for (LONG x = left; x < right; ++x)
            rows += (image.at(x, y) & 0xFFFFFF) == colour ? '#' : '.';
        rows += '\n';
    }
    return rows;
}

// `text` (UTF-8) in black on white, as the system font draws it.
ScreenImage Drawn(const std::string& text)
{
    const platform::BitmapFont& font = platform::SystemFont();
    platform::Bitmap b(font.textWidthUtf8(text) + 4, font.height() + 4, 0xFFFFFF);
    font.drawTextUtf8(b, 2, 2, text, 0x000000, std::nullopt, b.bounds());
    std::vector<Rgb> pixels;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            pixels.push_back(b.at(x, y));
    return ScreenImage(b.width(), b.height(), std::move(pixels));
}

class LanguageBoxTest : public E2eTest {
protected:
    void SetUp() override { startDisplay(WindowManager::None); }
};

// The framework binds its own catalogs when the program starts: its failure
// report, and the platform's button, come in the user's language.
TEST_F(LanguageBoxTest, TheFailureReportSpeaksTheLanguage)
{
    const std::string text = "\xD0\xA2\xD1\x80\xD0\xB5\xD0\xB1\xD1\x83\xD0\xB5\xD0\xBC\xD1\x8B\xD0\xB9 "
                             "\xD1\x80\xD0\xB5\xD1\x81\xD1\x83\xD1\x80\xD1\x81 \xD0\xB1\xD1\x8B\xD0\xBB "
                             "\xD0\xBD\xD0\xB5\xD0\xB4\xD0\xBE\xD1\x81\xD1\x82\xD1\x83\xD0\xBF\xD0\xB5\xD0\xBD.";
    KelvaroInstance* app = launchShown({{"KELVARO_FAIL_GETDC_MS", "3000"}, {"LANG", "C.UTF-8"}, {"LANGUAGE", "ru"}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !app->messageBoxes().empty(); }))
        << "no message box; stderr: " << app->process().stderrText();
    const xcb_window_t box = app->messageBoxes().front();
    const std::optional<RECT> outer = observer().rootGeometry(box);
    ASSERT_TRUE(outer);
    const platform::FrameLayout parts = platform::ComputeFrameLayout(
        SIZE{platform::Width(*outer), platform::Height(*outer)}, WS_POPUP | WS_CAPTION | WS_SYSMENU,
        WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, platform::FrameState::Normal);
    // Right of the 32 px icon, above the button.
    const RECT textArea{parts.client.left + 50, parts.client.top, parts.client.right,
                        parts.client.bottom - 12 - 23 - 6};
    const std::string expected = InkOf(Drawn(text), RECT{0, 0, 1000, 100}, 0x000000);
    std::string shown;
    WaitUntil(Deadline(kPatience), [&] {
        const std::optional<ScreenImage> shot = observer().capture(*outer);
        shown = shot ? InkOf(*shot, textArea, 0x000000) : std::string();
        return shown == expected;
    });
    if (shown != expected) {
        if (const std::optional<ScreenImage> shot = observer().capture(*outer))
            ADD_FAILURE() << "the box's text is not the translation; saved as " << saveShot(*shot, "box_ru");
    }

    if (!WaitUntil(Deadline(milliseconds(2000)), [&] { return observer().inputFocus() == box; }))
        observer().setInputFocus(box);
    ASSERT_TRUE(observer().chord({keysym::kReturn}));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().exists(box); })) << "the box stayed";
    observer().click(app->rootPoint(app->layout().closeButton));
    expectCleanExit(*app, Clock::now(), "exit after the report");
    EXPECT_EQ(app->process().stderrText(), "");
}

const LanguageCase kCases[] = {
    {"german_from_the_build", "de", false},
    {"russian_installed_elsewhere", "ru", true},
};

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvaro::e2e
