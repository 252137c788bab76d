// The window as it first appears: where it is, what it tells the window
// manager, what it looks like, and the greeting blinking in its client area.
#include <algorithm>

#include "desktop_case.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

using platform::FrameLayout;

class LookTest : public DesktopTest<> {
};

int CountIn(const ScreenImage& shot, const RECT& part, Rgb colour) { return shot.crop(part).countColour(colour); }

int AreaOf(const RECT& r) { return platform::Width(r) * platform::Height(r); }

TEST_P(LookTest, WindowIsPlacedAndNamedForTheWindowManager)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();

    // Undecorated, so even a managed window keeps its outer rectangle, and
    // the manager adds no frame of its own around it.
    if (traits().placesAsAsked) {
        EXPECT_EQ(app->rect(), (RECT{25, 25, 100, 100}));
    }
    if (traits().honoursNoDecoration) {
        EXPECT_EQ(observer().rootGeometry(observer().topLevelOf(window)), app->rect())
            << "the manager decorated the window as well";
    }
    expectSettled(*app, "the first show");
    EXPECT_EQ(observer().text(window, "WM_NAME"), "Kelvaro");
    EXPECT_EQ(observer().text(window, "_NET_WM_NAME"), "Kelvaro");
    const std::vector<std::string> wmClass = observer().strings(window, "WM_CLASS");
    ASSERT_EQ(wmClass.size(), 2u) << "WM_CLASS is instance and class";
    EXPECT_EQ(wmClass[0], "kelvaro");
    EXPECT_FALSE(wmClass[1].empty());
    EXPECT_EQ(observer().cardinals(window, "_NET_WM_PID"), (std::vector<std::uint32_t>{std::uint32_t(app->pid())}));

    // The icon, as width, height and ARGB rows, one size after another.
    const std::vector<std::uint32_t> icon = observer().cardinals(window, "_NET_WM_ICON");
    ASSERT_GE(icon.size(), 2u) << "no _NET_WM_ICON";
    EXPECT_GE(icon.size(), 2u + std::size_t{icon[0]} * icon[1]) << "the first icon is cut short";

    const std::vector<std::uint32_t> protocols = observer().cardinals(window, "WM_PROTOCOLS");
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), observer().atom("WM_DELETE_WINDOW")), protocols.end());
    // _MOTIF_WM_HINTS: flags with MWM_HINTS_DECORATIONS (2), and no decorations.
    const std::vector<std::uint32_t> motif = observer().cardinals(window, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_TRUE(motif[0] & 2u);
    EXPECT_EQ(motif[2], 0u);

    if (withWindowManager()) {
        EXPECT_EQ(observer().wmState(window), 1) << "managed and in the normal state";
        EXPECT_FALSE(observer().hasNetWmState(window, "_NET_WM_STATE_HIDDEN"));
    }
}

TEST_P(LookTest, FrameIsDrawnInTheClassicColours)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    // Shown and focused, so the caption is the active one; the pointer
    // rests on it for the managers whose focus follows the pointer (twm).
    observer().movePointer(app->rootPoint(app->layout().client));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().keysGoTo(app->window()); }))
        << "the window never got the focus";
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the focused window's caption never turned active";
    ASSERT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    const std::optional<ScreenImage> shot = app->shot();
    ASSERT_TRUE(shot);
    const FrameLayout parts = app->layout();
    if (traits().placesAsAsked) {
        ASSERT_EQ(parts.client, (RECT{6, 25, 69, 69}));
    }

    // The caption band is navy above the buttons, right of the icon; the
    // icon, the default application icon's white window, is at its left
    // end, and at this width no room is left for the title.
    const RECT band{parts.sysMenu.right, parts.caption.top, parts.caption.right, parts.minButton.top};
    EXPECT_EQ(CountIn(*shot, band, kNavy), AreaOf(band));
    EXPECT_GT(CountIn(*shot, parts.sysMenu, kWhite), 20) << "the icon's white body";
    if (traits().placesAsAsked) {
        EXPECT_TRUE(platform::IsEmpty(parts.title));
    }
    for (const RECT& button : {parts.minButton, parts.maxButton, parts.closeButton}) {
        EXPECT_EQ(shot->crop(button).mostCommon(), kFaceGrey) << "a grey caption button";
        EXPECT_EQ(CountIn(*shot, button, kNavy), 0);
        EXPECT_GT(shot->crop(button).count(IsDark), 0) << "its black glyph or dark shadow";
    }
    // The sizing frame's outer ring is 3-D face and edges, never caption or client.
    const ScreenImage top = shot->crop(RECT{0, 0, shot->width(), parts.frameThickness});
    EXPECT_EQ(top.countColour(kNavy), 0);
    EXPECT_GT(top.countColour(kFaceGrey), 0);
    EXPECT_TRUE(shot->crop(parts.client).all(kWhite));
    saveShot(*shot, std::string("kelvaro_blank_") + NameOf(GetParam()));
}

// Ticks come every 500 ms from the program's start: the greeting is drawn at
// odd ticks and painted over at even ones, in the client area alone.
TEST_P(LookTest, GreetingBlinksInTheClientAreaOnly)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const Clock::time_point mapped = *app->mappedAt();

    // Each change is watched for in its own window of patience.
    std::vector<KelvaroInstance::Change> changes;
    std::optional<ScreenImage> greetingShot;
    std::optional<ScreenImage> blankShot;
    for (const Greeting wanted : {Greeting::Shown, Greeting::Blank, Greeting::Shown}) {
        std::optional<ScreenImage> shot;
        const bool seen = WaitUntil(Deadline(kPatience), [&] {
            shot = app->shot();
            return shot && KelvaroInstance::Classify(shot->crop(app->layout().client)) == wanted;
        }, milliseconds{2});
        ASSERT_TRUE(seen) << "the client area never became " << NameOf(wanted) << "; it is "
                          << NameOf(app->greeting());
        changes.push_back({wanted, Clock::now()});
        (wanted == Greeting::Shown ? greetingShot : blankShot) = std::move(shot);
    }

    // Timers never fire early: the n-th change cannot come before n ticks.
    for (std::size_t n = 0; n < changes.size(); ++n)
        EXPECT_GE(app->sinceStart(changes[n].at), 500 * static_cast<long long>(n + 1))
            << "change " << n + 1 << " (" << NameOf(changes[n].greeting) << ") came before its tick";
    figure("first greeting after the window was shown", MillisecondsBetween(mapped, changes[0].at));
    figure("first greeting after start", app->sinceStart(changes[0].at));
    figure("greeting erased after start", app->sinceStart(changes[1].at));
    figure("greeting again after start", app->sinceStart(changes[2].at));

    // The text: black, from the client area's top-left corner.
    const FrameLayout parts = app->layout();
    const ScreenImage client = greetingShot->crop(parts.client);
    int firstInkColumn = client.width();
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x)
            if (IsDark(client.at(x, y)))
                firstInkColumn = std::min(firstInkColumn, x);
    EXPECT_LE(firstInkColumn, 2) << "the greeting starts at the client's left edge";

    // Blinking touches nothing outside the client area.
    ScreenImage outsideWithGreeting = *greetingShot;
    ScreenImage outsideBlank = *blankShot;
    int differing = 0;
    for (int y = 0; y < outsideBlank.height(); ++y)
        for (int x = 0; x < outsideBlank.width(); ++x)
            if (!platform::Contains(parts.client, POINT{x, y}) && outsideWithGreeting.at(x, y) != outsideBlank.at(x, y))
                ++differing;
    EXPECT_EQ(differing, 0) << "non-client pixels changed with the greeting";

    const std::string path = saveShot(*greetingShot, std::string("kelvaro_greeting_") + NameOf(GetParam()));
    std::printf("[  figure  ] screenshot: %s\n", path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Managers, LookTest, ::testing::ValuesIn(MatrixManagers()), ManagerName);

} // namespace
} // namespace kelvaro::e2e
