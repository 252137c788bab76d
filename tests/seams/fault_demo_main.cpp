// The program as shipped, with one switch more: KELVARO_FAIL_GETDC_MS=N
// makes GetDC fail for the first N milliseconds, to show and test the
// failure report. The desktop comes up here so the failing DC source can go
// in front of its table before the program starts.
#include <memory>
#include <string>

#include "failing_device_contexts.h"
#include "platform/api/process_api.h"
#include "platform/core/desktop.h"
#include "platform/process/process_entry.h"
#include "platform/process/standard_streams.h"

int main(int argc, char** argv)
{
    // As the process entry does, before the display connection opens.
    if (!platform::OpenClosedStandardStreams())
        return 1;
    std::string error;
    std::unique_ptr<platform::Backend> backend = platform::CreateDefaultBackend(error);
    if (!backend) {
        platform::ReportError(error);
        return 1;
    }
    platform::Desktop desktop(std::move(backend));
    seams::FailGetDCFromEnvironment();
    return platform::ProcessMain(argc, argv);
}
