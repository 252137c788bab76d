// Which name a pointer shape is asked for by: one the user's cursor theme
// has a file for, so that every shape comes from that theme.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/backends/x11/x11_cursor.h"

namespace platform::x11::testing {
namespace {

TEST(CursorNames, AShapeIsAskedForByANameTheThemeHas)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("kelvaro-cursors-" + std::to_string(::getpid()));
    const auto touch = [&](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    };
    touch(root / "share/Modern/cursors/ew-resize");
    touch(root / "share/Modern/cursors/sb_h_double_arrow");
    touch(root / "home/.icons/Legacy/cursors/sb_h_double_arrow");
    const std::string path = "~/.icons:" + (root / "share").string();
    const std::string home = (root / "home").string();
    const auto names = CursorNames(CursorShape::SizeWE);

    struct Case {
        const char* theme;
        const char* chosen;  // null: none of the names
    };
    const Case cases[] = {
        {"Modern", "ew-resize"},          // the freedesktop name first
        {"Legacy", "sb_h_double_arrow"},  // only an older name, found under the home directory
        {"Missing", nullptr},
        {"", nullptr},
        {"../share/Modern", nullptr},     // no way out of the search path
    };
    for (const Case& c : cases) {
        const char* chosen = NameInTheme(names, c.theme, path, home);
        EXPECT_STREQ(chosen, c.chosen) << '"' << c.theme << '"';
    }
    fs::remove_all(root);
}

} // namespace
} // namespace platform::x11::testing
