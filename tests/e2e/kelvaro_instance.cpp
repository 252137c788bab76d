#include "kelvaro_instance.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/gfx/font.h"
#include "platform/api/rect.h"
#include "platform/api/messages.h"
#include "platform/api/window_styles.h"

#ifndef KELVARO_BINARY
#error "KELVARO_BINARY must name the kelvaro program under test"
#endif
#ifndef KELVARO_FAULT_DEMO_BINARY
#error "KELVARO_FAULT_DEMO_BINARY must name the program built with the failing DC source"
#endif

namespace kelvaro::e2e {

namespace {

// Leftovers from the shell that would change how the program starts.
const EnvironmentChanges kCleanStart = {
    {"DISPLAY", std::nullopt},
    {"STARTUP_SHOW_WINDOW", std::nullopt},
    {"KELVARO_FAIL_GETDC_MS", std::nullopt},
    {"KELVARO_NO_SHM", std::nullopt},
    // English, whatever the language of whoever runs the tests.
    {"LANGUAGE", std::nullopt},
    {"LC_ALL", std::nullopt},
    {"LC_MESSAGES", std::nullopt},
    {"LANG", std::nullopt},
};

// Fewer dark pixels than this in the text rows is not the greeting. Even
// clipped to 63 px, "Hello W" leaves well over a hundred.
constexpr int kGreetingMinimumInk = 40;

// How much of the client area the greeting checks look at: more than the
// greeting covers, without reading a maximised window's megabytes each time.
constexpr LONG kGreetingAreaWidth = 160;
constexpr LONG kGreetingAreaHeight = 48;

} // namespace

const char* NameOf(Greeting greeting)
{
    switch (greeting) {
    case Greeting::Shown:
        return "shown";
    case Greeting::Blank:
        return "blank";
    case Greeting::Other:
        return "other";
    case Greeting::Unseen:
        return "unseen";
    }
    return "?";
}

KelvaroInstance::KelvaroInstance(XObserver* observer, ChildProcess process)
    : observer_(observer)
    , process_(std::move(process))
{
}

std::unique_ptr<KelvaroInstance> KelvaroInstance::Launch(XObserver* observer, const std::string& display,
                                                         const EnvironmentChanges& changes, std::string& error,
                                                         ChildProcess::Stderr stderrMode)
{
    EnvironmentChanges environment{{"DISPLAY", display}};
    environment.insert(environment.end(), changes.begin(), changes.end());
    return Spawn(observer, environment, error, stderrMode);
}

std::unique_ptr<KelvaroInstance> KelvaroInstance::LaunchBinary(XObserver* observer, const std::string& display,
                                                               const std::string& binary,
                                                               const EnvironmentChanges& changes, std::string& error)
{
    EnvironmentChanges environment{{"DISPLAY", display}};
    environment.insert(environment.end(), changes.begin(), changes.end());
    return Spawn(observer, environment, error, ChildProcess::Stderr::Capture, binary);
}

std::unique_ptr<KelvaroInstance> KelvaroInstance::LaunchUnder(XObserver* observer, const std::string& display,
                                                              const std::vector<std::string>& wrapper,
                                                              const EnvironmentChanges& changes, std::string& error)
{
    EnvironmentChanges environment{{"DISPLAY", display}};
    environment.insert(environment.end(), changes.begin(), changes.end());
    return Spawn(observer, environment, error, ChildProcess::Stderr::Capture, {}, wrapper);
}

std::unique_ptr<KelvaroInstance> KelvaroInstance::LaunchWithoutDisplay(const EnvironmentChanges& changes,
                                                                       std::string& error)
{
    return Spawn(nullptr, changes, error, ChildProcess::Stderr::Capture);
}

std::unique_ptr<KelvaroInstance> KelvaroInstance::Spawn(XObserver* observer, const EnvironmentChanges& changes,
                                                        std::string& error, ChildProcess::Stderr stderrMode,
                                                        const std::string& binary,
                                                        const std::vector<std::string>& wrapper)
{
    EnvironmentChanges environment = kCleanStart;
    environment.insert(environment.end(), changes.begin(), changes.end());
    // The GetDC fault switch is only in the fault demonstration's build of
    // the program, so a run that sets it runs that one.
    const bool failingDCs = std::any_of(changes.begin(), changes.end(), [](const auto& change) {
        return change.first == "KELVARO_FAIL_GETDC_MS" && change.second.has_value();
    });
    ChildProcess::Options options;
    options.argv = wrapper;
    options.argv.push_back(!binary.empty() ? binary : failingDCs ? KELVARO_FAULT_DEMO_BINARY : KELVARO_BINARY);
    options.stderrMode = stderrMode;
    options.environment = environment;
    std::optional<ChildProcess> child = ChildProcess::Spawn(options, error);
    if (!child)
        return nullptr;
    return std::unique_ptr<KelvaroInstance>(new KelvaroInstance(observer, std::move(*child)));
}

bool KelvaroInstance::waitForWindow(const Deadline& deadline)
{
    if (window_ != XCB_WINDOW_NONE)
        return true;
    if (!observer_)
        return false;
    return WaitUntil(deadline, [&] {
        for (const xcb_window_t candidate : observer_->windowsOf(pid()))
            if (observer_->text(candidate, "WM_NAME") == "Kelvaro" &&
                observer_->transientFor(candidate) == XCB_WINDOW_NONE) {
                window_ = candidate;
                return true;
            }
        return false;
    });
}

bool KelvaroInstance::waitForMapped(const Deadline& deadline)
{
    if (!waitForWindow(deadline))
        return false;
    const bool mapped = WaitUntil(deadline, [&] { return observer_->viewable(window_); }, milliseconds{2});
    if (mapped && !mappedAt_)
        mappedAt_ = Clock::now();
    return mapped;
}

std::optional<RECT> KelvaroInstance::rect() { return observer_->rootGeometry(window_); }

platform::FrameLayout KelvaroInstance::layout(platform::FrameState state)
{
    const RECT outer = rect().value_or(RECT{});
    return platform::ComputeFrameLayout(SIZE{platform::Width(outer), platform::Height(outer)}, WS_OVERLAPPEDWINDOW,
                                        WS_EX_CLIENTEDGE, state);
}

POINT KelvaroInstance::rootPoint(const RECT& part)
{
    return rootPoint(POINT{(part.left + part.right) / 2, (part.top + part.bottom) / 2});
}

POINT KelvaroInstance::rootPoint(POINT windowPoint)
{
    const RECT outer = rect().value_or(RECT{});
    return POINT{outer.left + windowPoint.x, outer.top + windowPoint.y};
}

POINT KelvaroInstance::captionGrabPoint()
{
    const platform::FrameLayout parts = layout();
    // The middle of the longest stretch of bare caption: the icon and the
    // buttons lie over most of a narrow one.
    POINT best{};
    LONG bestLength = 0;
    for (LONG y = parts.caption.top; y < parts.caption.bottom; ++y) {
        LONG start = parts.caption.left;
        for (LONG x = parts.caption.left; x <= parts.caption.right; ++x) {
            if (x < parts.caption.right && platform::HitTest(parts, POINT{x, y}) == HTCAPTION)
                continue;
            if (x - start > bestLength) {
                bestLength = x - start;
                best = POINT{(start + x) / 2, y};
            }
            start = x + 1;
        }
    }
    return rootPoint(best);
}

std::optional<ScreenImage> KelvaroInstance::shot()
{
    const std::optional<RECT> outer = rect();
    if (!outer || !observer_->viewable(window_))
        return std::nullopt;
    // The window's own pixels, as the program drew them: a compositing
    // manager shows them a frame or an animation later, with its shadows
    // over them. The server answers only for a window wholly on screen.
    std::optional<ScreenImage> image =
        observer_->image(window_, RECT{0, 0, platform::Width(*outer), platform::Height(*outer)});
    if (image && (image->width() != platform::Width(*outer) || image->height() != platform::Height(*outer)))
        return std::nullopt;
    return image;
}

RECT KelvaroInstance::greetingArea()
{
    const platform::FrameLayout parts = layout();
    const RECT corner{parts.client.left, parts.client.top, parts.client.left + kGreetingAreaWidth,
                      parts.client.top + kGreetingAreaHeight};
    const RECT area = platform::Intersect(parts.client, corner);
    const RECT outer = rect().value_or(RECT{});
    return platform::Offset(area, outer.left, outer.top);
}

Greeting KelvaroInstance::Classify(const ScreenImage& area)
{
    if (area.empty())
        return Greeting::Other;
    if (area.all(kWhite))
        return Greeting::Blank;
    const int textRows = platform::SystemFont().height();
    const ScreenImage text = area.crop(RECT{0, 0, area.width(), textRows});
    const ScreenImage below = area.crop(RECT{0, textRows, area.width(), area.height()});
    const int ink = text.count(IsDark);
    const int paper = text.countColour(kWhite);
    // Black text on white: its rows hold nothing else, and nothing is drawn
    // below them.
    if (ink >= kGreetingMinimumInk && ink + paper == text.width() * text.height() && below.all(kWhite))
        return Greeting::Shown;
    return Greeting::Other;
}

Greeting KelvaroInstance::greeting()
{
    if (!observer_->viewable(window_))
        return Greeting::Unseen;
    const RECT area = greetingArea();
    const RECT outer = rect().value_or(RECT{});
    const std::optional<ScreenImage> image = observer_->image(window_, platform::Offset(area, -outer.left, -outer.top));
    if (!image || image->width() != platform::Width(area) || image->height() != platform::Height(area))
        return Greeting::Unseen;
    return Classify(*image);
}

namespace {

constexpr LONG kShadowMargin = 12;
constexpr Rgb kBlack = 0x000000;

// The caption above its buttons, clear of the icon, where its colour shows.
RECT CaptionBand(const platform::FrameLayout& parts)
{
    return RECT{parts.sysMenu.right, parts.caption.top, parts.caption.right, parts.minButton.top};
}

// The colour most of `area` has, taken as one of the classic ones when it is
// within a step of it: a compositing manager may shift a colour a little.
Rgb ColourOf(const ScreenImage& area, std::initializer_list<Rgb> classic, double share)
{
    for (const Rgb colour : classic)
        if (area.mostlyNear(colour, share))
            return colour;
    return area.mostCommon();
}

} // namespace

std::optional<Rgb> KelvaroInstance::captionColour()
{
    const std::optional<ScreenImage> image = shot();
    if (!image)
        return std::nullopt;
    return ColourOf(image->crop(CaptionBand(layout())), {kNavy, kInactiveGrey}, 0.5);
}

bool KelvaroInstance::drawnForItsSize()
{
    const std::optional<ScreenImage> image = shot();
    if (!image)
        return false;
    const platform::FrameLayout parts = layout();
    // The client area less a strip along its edges, where a compositing
    // manager may cast the shadow of a panel next to it: garbage left by a
    // platform that took another size covers far more.
    const RECT inner = platform::Width(parts.client) > 4 * kShadowMargin &&
                               platform::Height(parts.client) > 4 * kShadowMargin
                           ? RECT{parts.client.left + kShadowMargin, parts.client.top + kShadowMargin,
                                  parts.client.right - kShadowMargin, parts.client.bottom - kShadowMargin}
                           : parts.client;
    const ScreenImage client = image->crop(inner);
    const Rgb band = ColourOf(image->crop(CaptionBand(parts)), {kNavy, kInactiveGrey}, 0.5);
    // The frame's raised edge ends at the window's last column and row:
    // black outermost, the grey shadow just inside. A frame drawn for a
    // size even a pixel off ends elsewhere.
    const int w = image->width();
    const int h = image->height();
    // (A panel's shadow cast on the window darkens its last rows a little.)
    const auto edge = [&](const RECT& strip, Rgb colour) { return image->crop(strip).mostlyNear(colour, 0.9, 16); };
    const bool edgesAtTheSize = edge(RECT{w - 1, h / 4, w, h * 3 / 4}, kBlack) &&
                                edge(RECT{w - 2, h / 4, w - 1, h * 3 / 4}, kInactiveGrey) &&
                                edge(RECT{w / 4, h - 1, w * 3 / 4, h}, kBlack) &&
                                edge(RECT{w / 4, h - 2, w * 3 / 4, h - 1}, kInactiveGrey);
    // The glyph and the 3-D edges take most of a button; the face the rest.
    return edgesAtTheSize && image->crop(parts.closeButton).mostlyNear(kFaceGrey, 0.25) &&
           image->crop(parts.maxButton).mostlyNear(kFaceGrey, 0.25) && (band == kNavy || band == kInactiveGrey) &&
           client.countNear(kWhite, 4) + client.count(IsDark) == client.width() * client.height();
}

std::optional<Clock::time_point> KelvaroInstance::waitForGreeting(Greeting wanted, const Deadline& deadline)
{
    std::optional<Clock::time_point> seen;
    WaitUntil(deadline, [&] {
        if (greeting() != wanted)
            return false;
        seen = Clock::now();
        return true;
    }, milliseconds{2});
    return seen;
}

std::vector<KelvaroInstance::Change> KelvaroInstance::watchGreeting(const Deadline& deadline, int changes)
{
    std::vector<Change> seen;
    WaitUntil(deadline, [&] {
        const Greeting now = greeting();
        if (seen.empty() || seen.back().greeting != now)
            seen.push_back(Change{now, Clock::now()});
        return static_cast<int>(seen.size()) > changes;
    }, milliseconds{2});
    return seen;
}

std::size_t KelvaroInstance::sharedMemoryBytes() const
{
    // key shmid perms size cpid lpid nattch ...; the first line names them.
    std::ifstream segments("/proc/sysvipc/shm");
    std::string line;
    std::getline(segments, line);
    std::size_t total = 0;
    while (std::getline(segments, line)) {
        std::istringstream fields(line);
        long long key = 0, id = 0, perms = 0, attached = 0;
        std::size_t size = 0;
        pid_t creator = 0, last = 0;
        if (fields >> key >> id >> perms >> size >> creator >> last >> attached && creator == pid() && attached > 0)
            total += size;
    }
    return total;
}

std::vector<xcb_window_t> KelvaroInstance::messageBoxes()
{
    std::vector<xcb_window_t> boxes;
    for (const xcb_window_t candidate : observer_->windowsOf(pid()))
        if (candidate != window_ && observer_->transientFor(candidate) == window_ && observer_->viewable(candidate))
            boxes.push_back(candidate);
    return boxes;
}

} // namespace kelvaro::e2e
