// Fuzzes the reading of the desktop's scale: the bytes of an
// _XSETTINGS_SETTINGS property and the text of RESOURCE_MANAGER, both
// written by other clients. The first byte says where the input splits
// between the two. Whatever they hold, the scale is 1 to 8 and the warning
// is one short line of printable text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/backends/x11/x11_desktop_scale.h"

#ifndef KELVARO_FUZZ_ENTRY
#define KELVARO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

void Require(bool promise, const char* what)
{
    if (!promise) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int KELVARO_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t split = std::min<std::size_t>(size - 1, data[0] * (size - 1) / 255);
    const std::span<const std::uint8_t> settings(data + 1, split);
    const std::string_view resources(reinterpret_cast<const char*>(data + 1 + split), size - 1 - split);
    using namespace platform::x11;
    for (const bool managerRuns : {false, true}) {
        const DesktopScale scale =
            ChooseDesktopScale(managerRuns ? ReadXSettingsScale(settings) : ScaleSetting{}, ReadXftDpi(resources));
        Require(scale.factor.quarters() >= 4 && scale.factor.quarters() <= 32, "the scale is from 1 to 8");
        Require(scale.warning.size() < 400, "the warning is short");
        for (const char c : scale.warning)
            Require(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
                    "the warning is printable ASCII on one line");
    }
    return 0;
}
