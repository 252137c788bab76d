// kelvaro-snapshot run as a user runs it: its files read back, its errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "gif_reader.h"
#include "platform/gfx/icons.h"
#include "png_reader.h"
#include "temp_path.h"

using testing_support::ReadPng;
using testing_support::ReadPngFile;

namespace {

constexpr RECT kClient{6, 25, 69, 69};  // window coordinates
constexpr std::uint32_t kTeal = 0x008080;

struct ToolRun {
    int status = -1;
    std::string errors;
};

std::string Quote(const std::string& s) { return "'" + s + "'"; }

ToolRun RunTool(const std::vector<std::string>& args)
{
    const std::string errors = testing_support::UniqueTempPath("stderr.txt");
    std::string command = Quote(KELVARO_SNAPSHOT_TOOL);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    command += " >/dev/null 2>" + Quote(errors);
    const int raw = std::system(command.c_str());
    ToolRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errors);
    run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(errors.c_str());
    return run;
}

bool Dark(std::uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r + g + b < 3 * 96;
}

// Dark pixels in the client area of a window drawn `scale` times larger
// with its top-left at (left, top) of the picture.
template <typename PixelAt>
int DarkClientPixels(PixelAt at, int scale, int left = 0, int top = 0)
{
    int n = 0;
    for (int y = kClient.top * scale; y < kClient.bottom * scale; ++y)
        for (int x = kClient.left * scale; x < kClient.right * scale; ++x)
            n += Dark(at(left + x, top + y));
    return n;
}

class SnapshotTool : public ::testing::Test {
protected:
    void TearDown() override { std::remove(out.c_str()); }
    std::string outFile(const char* extension)
    {
        out = testing_support::UniqueTempPath(extension);
        std::remove(out.c_str());
        return out;
    }

    std::string out;
};

TEST_F(SnapshotTool, StillShowsTheGreetingAt750AndNothingAt250)
{
    const struct {
        int at;
        bool greeting;
    } cases[] = {{250, false}, {750, true}, {1250, false}, {1750, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        ASSERT_EQ(RunTool({"--at", std::to_string(c.at), "--out", outFile("png")}).status, 0);
        const ReadPng png = ReadPngFile(out);
        ASSERT_EQ(png.width, 75);
        ASSERT_EQ(png.height, 75);
        const int dark = DarkClientPixels([&](int x, int y) { return png.rgb(x, y); }, 1);
        if (c.greeting)
            EXPECT_GT(dark, 40);
        else
            EXPECT_EQ(dark, 0);
    }
}

TEST_F(SnapshotTool, ScaleEnlargesEveryPixelIntoABlock)
{
    ASSERT_EQ(RunTool({"--at", "750", "--out", outFile("png")}).status, 0);
    const ReadPng one = ReadPngFile(out);
    ASSERT_EQ(RunTool({"--at", "750", "--scale", "3", "--out", outFile("png")}).status, 0);
    const ReadPng three = ReadPngFile(out);
    ASSERT_EQ(three.width, 225);
    ASSERT_EQ(three.height, 225);
    for (int y = 0; y < three.height; ++y)
        for (int x = 0; x < three.width; ++x)
            ASSERT_EQ(three.at(x, y), one.at(x / 3, y / 3)) << x << "," << y;
}

// On a desktop scaled by 2 the platform itself shows the window twice as
// large: the same picture as the unscaled one enlarged.
TEST_F(SnapshotTool, DpiScaleIsThePlatformsOwnEnlargement)
{
    ASSERT_EQ(RunTool({"--at", "750", "--scale", "2", "--out", outFile("png")}).status, 0);
    const ReadPng enlarged = ReadPngFile(out);
    ASSERT_EQ(RunTool({"--at", "750", "--dpi-scale", "2", "--out", outFile("png")}).status, 0);
    const ReadPng scaled = ReadPngFile(out);
    ASSERT_EQ(scaled.width, 150);
    ASSERT_EQ(scaled.height, 150);
    for (int y = 0; y < scaled.height; ++y)
        for (int x = 0; x < scaled.width; ++x)
            ASSERT_EQ(scaled.at(x, y), enlarged.at(x, y)) << x << "," << y;
}

TEST_F(SnapshotTool, DesktopShowsTheWindowAtItsScreenPosition)
{
    ASSERT_EQ(RunTool({"--at", "750", "--out", outFile("png")}).status, 0);
    const ReadPng window = ReadPngFile(out);
    ASSERT_EQ(RunTool({"--at", "750", "--desktop", "--scale", "2", "--out", outFile("png")}).status, 0);
    const ReadPng scene = ReadPngFile(out);
    ASSERT_EQ(scene.width, 250);
    ASSERT_EQ(scene.height, 250);
    for (int y = 0; y < 125; ++y) {
        for (int x = 0; x < 125; ++x) {
            const bool inWindow = x >= 25 && x < 100 && y >= 25 && y < 100;
            const std::uint32_t expected = inWindow ? window.rgb(x - 25, y - 25) : kTeal;
            ASSERT_EQ(scene.rgb(2 * x + 1, 2 * y + 1), expected) << x << "," << y;
        }
    }
}

// The frame in a high-contrast scheme, the program's own drawing not.
TEST_F(SnapshotTool, HighContrastRecoloursTheFrameAndNotTheGreeting)
{
    struct Case {
        const char* scheme;
        std::uint32_t caption;  // the active caption, beside the buttons
        std::uint32_t face;     // the face-coloured line under the caption
    };
    const Case cases[] = {
        {"black", 0x800080, 0x000000},
        {"white", 0x000000, 0xFFFFFF},
    };
    ASSERT_EQ(RunTool({"--at", "750", "--out", outFile("png")}).status, 0);
    const ReadPng classic = ReadPngFile(out);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        ASSERT_EQ(RunTool({"--at", "750", "--high-contrast", c.scheme, "--out", outFile("png")}).status, 0);
        const ReadPng png = ReadPngFile(out);
        EXPECT_EQ(png.rgb(52, 13), c.caption);
        EXPECT_EQ(png.rgb(30, 22), c.face);
        // The greeting is the same black text in white cells.
        EXPECT_EQ(png.rgb(kClient.left, kClient.top), 0xFFFFFFu);
        int glyphPixels = 0;
        for (int y = kClient.top; y < kClient.bottom; ++y) {
            for (int x = kClient.left; x < kClient.right; ++x) {
                if (classic.rgb(x, y) != 0x000000)
                    continue;
                ++glyphPixels;
                ASSERT_EQ(png.rgb(x, y), 0x000000u) << x << "," << y;
            }
        }
        EXPECT_GT(glyphPixels, 50);
    }
}

// The window menu opens below the icon, over the desktop patch; in German
// it is wider than in English, and the window under it is the same.
TEST_F(SnapshotTool, WindowMenuIsDrawnOverTheWindowInTheLanguageAsked)
{
    ASSERT_EQ(RunTool({"--at", "750", "--desktop", "--out", outFile("png")}).status, 0);
    const ReadPng plain = ReadPngFile(out);
    ASSERT_EQ(RunTool({"--at", "750", "--window-menu", "--out", outFile("png")}).status, 0);
    const ReadPng english = ReadPngFile(out);
    ASSERT_EQ(RunTool({"--at", "750", "--window-menu", "--language", "de", "--out", outFile("png")}).status, 0);
    const ReadPng german = ReadPngFile(out);

    EXPECT_GT(english.width, plain.width);
    EXPECT_GT(english.height, plain.height);
    EXPECT_GT(german.width, english.width + 20) << "\"Wiederherstellen\" is longer than any English item";
    EXPECT_EQ(german.height, english.height);
    // The caption above the menu is the window's own.
    for (int x = 25; x < 100; ++x)
        ASSERT_EQ(german.rgb(x, 30), plain.rgb(x, 30)) << x;
}

TEST_F(SnapshotTool, CycleIsALoopingGifOfBlankThenGreeting)
{
    ASSERT_EQ(RunTool({"--cycle", "--scale", "2", "--out", outFile("gif")}).status, 0);
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const testing_support::DecodedGif gif = testing_support::DecodeGif(bytes);

    EXPECT_EQ(gif.width, 150);
    EXPECT_EQ(gif.height, 150);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.loopCount, 0);
    EXPECT_LE(gif.palette.size(), 16u) << "a window picture has only a few colours";
    ASSERT_EQ(gif.frames.size(), 2u);
    const bool greeting[] = {false, true};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gif.frames[i].delayCentiseconds, 50);
        const auto& pixels = gif.frames[i].pixels;
        const int dark = DarkClientPixels([&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 150 + x]; }, 2);
        if (greeting[i])
            EXPECT_GT(dark, 160);
        else
            EXPECT_EQ(dark, 0);
    }
}

// Every size the package installs is the platform's icon at that size.
TEST_F(SnapshotTool, IconsAreThePlatformsApplicationIconWithTransparency)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(RunTool({"--icon", std::to_string(size), "--out", outFile("png")}).status, 0);
        const ReadPng png = ReadPngFile(out);
        ASSERT_EQ(png.width, size);
        ASSERT_EQ(png.height, size);
        ASSERT_TRUE(png.hasAlpha);
        // The icon art has a transparent margin and an opaque body.
        EXPECT_EQ(png.at(0, 0) >> 24, 0u);
        EXPECT_EQ(png.at(size / 2, size / 2) >> 24, 0xFFu);
        const platform::Icon icon = platform::ApplicationIconAt(size);
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::uint32_t expected = icon.mask.at(x, y) ? 0xFF000000u | icon.color.at(x, y) : 0u;
                ASSERT_EQ(png.at(x, y) & (icon.mask.at(x, y) ? 0xFFFFFFFFu : 0xFF000000u), expected) << x << "," << y;
            }
        }
    }
}

// The scalable icon, painted square by square from its rectangles, is the
// large art: every opaque pixel in its colour, nothing over a transparent one.
TEST_F(SnapshotTool, ScalableIconIsTheLargeArtAsSquares)
{
    ASSERT_EQ(RunTool({"--icon", "scalable", "--out", outFile("svg")}).status, 0);
    std::ifstream in(out);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const platform::Icon& art = platform::ApplicationIcon(platform::IconSize::Large);
    ASSERT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos) << svg.substr(0, 300);
    EXPECT_EQ(svg.rfind("</svg>"), svg.size() - 7);

    std::vector<long> painted(32 * 32, -1);
    const std::regex rect("<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"1\" fill=\"#([0-9a-f]{6})\"/>");
    int rects = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it, ++rects) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]), width = std::stoi((*it)[3]);
        ASSERT_TRUE(x >= 0 && y >= 0 && width >= 1 && x + width <= 32 && y < 32) << it->str();
        for (int i = x; i < x + width; ++i) {
            ASSERT_EQ(painted[y * 32 + i], -1) << "painted twice: " << i << "," << y;
            painted[y * 32 + i] = std::stol((*it)[4], nullptr, 16);
        }
    }
    EXPECT_GT(rects, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const long expected = art.mask.at(x, y) ? static_cast<long>(art.color.at(x, y)) : -1;
            ASSERT_EQ(painted[y * 32 + x], expected) << x << "," << y;
        }
    }
}

TEST_F(SnapshotTool, AFractionalDpiScaleShowsTheWindowAtItsRoundedSize)
{
    for (const auto& [scale, side] : {std::pair{"1.25", 94}, std::pair{"1.5", 112}, std::pair{"1.75", 131}}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(RunTool({"--at", "750", "--dpi-scale", scale, "--out", outFile("png")}).status, 0);
        const ReadPng png = ReadPngFile(out);
        EXPECT_EQ(png.width, side);
        EXPECT_EQ(png.height, side);
    }
}

TEST_F(SnapshotTool, UsageErrorsExitWithStatus2AndSayWhy)
{
    const std::string file = outFile("png");
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "say what to make"},
        {{"--at", "750"}, "--out FILE is missing"},
        {{"--at", "soon", "--out", file}, "whole number"},
        {{"--at", "750", "--scale", "0", "--out", file}, "--scale must be from 1"},
        {{"--at", "750", "--cycle", "--out", file}, "only one of"},
        {{"--at", "750", "--out", file, "--frobnicate"}, "unknown argument"},
        // What the user typed is quoted with its control bytes escaped.
        {{"--at", "750", "--out", file, "--frob\x1b[2J"}, "unknown argument \"--frob\\x1b[2J\""},
        {{"--at", "7\n50", "--out", file}, "whole number, not \"7\\n50\""},
        {{"--icon", "48", "--scale", "2", "--out", file}, "--icon takes neither"},
        {{"--icon", "0", "--out", file}, "--icon must be from 1 to 1024"},
        {{"--icon", "1025", "--out", file}, "--icon must be from 1 to 1024"},
        {{"--icon", "large", "--out", file}, "whole number"},
        {{"--at"}, "--at wants a value"},
        // Desktop scales come in quarter steps.
        {{"--at", "750", "--dpi-scale", "1.3", "--out", file}, "in quarter steps"},
        {{"--at", "750", "--dpi-scale", "0.75", "--out", file}, "from 1 to 8"},
        {{"--at", "750", "--dpi-scale", "8.25", "--out", file}, "from 1 to 8"},
        {{"--at", "750", "--dpi-scale", "1.5x", "--out", file}, "not \"1.5x\""},
        {{"--at", "750", "--high-contrast", "grey", "--out", file}, "--high-contrast is black or white, not \"grey\""},
        {{"--icon", "48", "--high-contrast", "black", "--out", file}, "--icon takes no --high-contrast"},
        {{"--cycle", "--window-menu", "--out", file}, "--window-menu goes with --at"},
        {{"--icon", "48", "--language", "de", "--out", file}, "--icon takes no --language"},
        // A language names a catalog, never a path to one.
        {{"--at", "750", "--language", "../../tmp/x", "--out", file}, "--language wants a language"},
        {{"--at", "750", "--language", "", "--out", file}, "--language wants a language"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("usage:"), std::string::npos) << run.errors;
    }
}

TEST_F(SnapshotTool, FailuresExitWithStatus1AndSayWhy)
{
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--icon", "scalable", "--out", "/nonexistent-directory/kelvaro.svg"}, "/nonexistent-directory/kelvaro.svg"},
        {{"--at", "750", "--out", "/nonexistent-directory/kelvaro.png"}, "/nonexistent-directory/kelvaro.png"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        EXPECT_EQ(run.status, 1) << c.says;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    }
}

} // namespace
