// Replays every input kept under fuzz/regressions (crashes the fuzzers
// found) and fuzz/corpus (their seeds) through the fuzz targets' own entry
// points, so a fixed crash stays fixed in the normal unit run, with or
// without sanitizers. An input fails its test by crashing or by breaking
// one of the promises the targets check, as it did under the fuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

extern "C" int FuzzMessagesOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int FuzzAccessibilityOneInput(const std::uint8_t* data, std::size_t size);
#ifdef KELVARO_FUZZ_HAVE_X11
extern "C" int FuzzX11EventsOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int FuzzDesktopScaleOneInput(const std::uint8_t* data, std::size_t size);
#endif

namespace {

namespace fs = std::filesystem;

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
    const char* name;
    Entry entry;
};

const std::vector<Target>& Targets()
{
    static const std::vector<Target> targets{
        {"fuzz_messages", &FuzzMessagesOneInput},
        {"fuzz_accessibility", &FuzzAccessibilityOneInput},
#ifdef KELVARO_FUZZ_HAVE_X11
        {"fuzz_x11_events", &FuzzX11EventsOneInput},
        {"fuzz_desktop_scale", &FuzzDesktopScaleOneInput},
#endif
    };
    return targets;
}

struct Input {
    std::string target;
    Entry entry = nullptr;
    fs::path file;
};

// Names the input in failure messages and test listings.
void PrintTo(const Input& input, std::ostream* out) { *out << input.file.string(); }

std::vector<Input> Inputs()
{
    std::vector<Input> inputs;
    for (const Target& target : Targets()) {
        for (const char* kind : {"regressions", "corpus"}) {
            const fs::path dir = fs::path(KELVARO_FUZZ_DIR) / kind / target.name;
            if (!fs::is_directory(dir))
                continue;
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files)
                inputs.push_back(Input{target.name, target.entry, file});
        }
    }
    return inputs;
}

std::string TestName(const testing::TestParamInfo<Input>& info)
{
    std::string name = info.param.target + "_" + info.param.file.parent_path().parent_path().filename().string() +
                       "_" + info.param.file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.index);
}

class FuzzReplay : public testing::TestWithParam<Input> {};

TEST_P(FuzzReplay, RunsWithoutBreakingAPromise)
{
    std::ifstream in(GetParam().file, std::ios::binary);
    ASSERT_TRUE(in) << GetParam().file;
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(Inputs()), TestName);

// An empty or misplaced corpus would make the replay pass by running nothing.
TEST(FuzzSeeds, EveryTargetHasSeedInputs)
{
    for (const Target& target : Targets()) {
        const fs::path dir = fs::path(KELVARO_FUZZ_DIR) / "corpus" / target.name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_NE(fs::directory_iterator(dir), fs::directory_iterator()) << dir << " has no seeds";
    }
}

} // namespace
