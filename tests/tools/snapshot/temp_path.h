// File names for test output that no other test uses, even when ctest runs
// the cases of one binary side by side in separate processes.
#pragma once

#include <string>

namespace testing_support {

// TempDir()/<suite>.<test>.<pid>.<suffix>
std::string UniqueTempPath(const std::string& suffix);

} // namespace testing_support
