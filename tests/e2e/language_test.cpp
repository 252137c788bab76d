// The real program in the user's language: on a real X server its window
// menu is the headless renderer's picture of the translated menu, pixel for
// pixel, whether the program runs from the build tree or from a copy
// installed under another prefix, whose catalogs are in share/locale
// beside its bin.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "chrome_probe.h"
#include "e2e_fixture.h"
#include "keysyms.h"
#include "platform/api/language_api.h"
#include "platform/api/message_api.h"
#include "platform/api/rect.h"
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

const LanguageCase kCases[] = {
    {"german_from_the_build", "de", false},
    {"russian_installed_elsewhere", "ru", true},
};

INSTANTIATE_TEST_SUITE_P(Languages, LanguageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvaro::e2e
