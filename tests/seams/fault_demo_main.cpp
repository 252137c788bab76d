// The program as shipped, with one switch more: KELVARO_FAIL_GETDC_MS=N
// makes GetDC fail for the first N milliseconds, to show and test the
// failure report. The desktop comes up here so the failing DC source can go
// in front of its table before the program starts.
#include <memory>

#include "failing_device_contexts.h"
#include "platform/accessibility/accessibility_bridge.h"
#include "platform/core/desktop.h"
#include "platform/process/process_entry.h"

int main(int argc, char** argv)
{
    std::unique_ptr<platform::Desktop> desktop = platform::StartDesktop();
    if (!desktop)
        return 1;
    seams::FailGetDCFromEnvironment();
    // On the accessibility bus as the shipped program is, so its failure
    // report can be heard.
    platform::accessibility::AccessibilityBridge bridge(*desktop);
    return platform::ProcessMain(argc, argv);
}
