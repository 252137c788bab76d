// The parameterised fixture of the end-to-end suites: a case runs on one
// desktop of the matrix and, where a suite has several ways to do a thing,
// in one variant from the suite's table of named variants. The case is
// named after both, desktop first: "openbox_alt_f4".
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e_fixture.h"

namespace kelvaro::e2e {

// One variant of a suite and its part of the case's name (lower case,
// words joined by underscores).
template <typename Value>
struct Named {
    Value value;
    const char* name;
};

template <typename Value>
void PrintTo(const Named<Value>& named, std::ostream* out)
{
    *out << named.name;
}

template <typename Variant>
using DesktopCase = std::tuple<WindowManager, Named<Variant>>;

// Starts the case's desktop; the test reads its variant.
template <typename Variant = void>
class DesktopTest : public E2eTest, public ::testing::WithParamInterface<DesktopCase<Variant>> {
protected:
    void SetUp() override { startDisplay(desktop()); }
    WindowManager desktop() const { return std::get<0>(this->GetParam()); }
    const Variant& variant() const { return std::get<1>(this->GetParam()).value; }
    const char* variantName() const { return std::get<1>(this->GetParam()).name; }
};

// A suite with no variants: the case is the desktop alone, named by
// ManagerName.
template <>
class DesktopTest<void> : public E2eTest, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override { startDisplay(desktop()); }
    WindowManager desktop() const { return GetParam(); }
};

template <typename Variant>
std::string DesktopCaseName(const ::testing::TestParamInfo<DesktopCase<Variant>>& info)
{
    return std::string(kelvaro::xtest::NameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

// Every variant of the table on every desktop of `desktops`.
template <typename Variant, std::size_t N>
auto EveryVariantOn(const std::vector<WindowManager>& desktops, const Named<Variant> (&variants)[N])
{
    return ::testing::Combine(::testing::ValuesIn(desktops), ::testing::ValuesIn(variants));
}

} // namespace kelvaro::e2e
