#include "temp_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace testing_support {

std::string UniqueTempPath(const std::string& suffix)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "no-test";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return ::testing::TempDir() + name + "." + std::to_string(getpid()) + "." + suffix;
}

} // namespace testing_support
