// The process around the program: the start-up information it was given,
// the entry it hands over to, and the one-line way it reports trouble.
#pragma once

#include <string>
#include <string_view>

#include "platform/api/program_name.h"
#include "platform/api/types.h"

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOA {
    DWORD cb = sizeof(STARTUPINFOA);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};

// What the process was started with. Windows passes the show state in the
// start-up information; here it comes from STARTUP_SHOW_WINDOW, which holds
// a number 0-11 or an SW_ name. A malformed value was reported once, when
// the process started, and reads as absent.
void GetStartupInfoA(STARTUPINFOA* info);

// The program's entry, which the process calls once the platform runs. The
// framework supplies it.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);

namespace platform {

// Prints one line "<program>: <message>" on standard error. It needs no
// memory of its own, so it also serves when memory has run out.
void ReportError(std::string_view message);
// Reports and ends the process with a failure status. Used when carrying on
// would only hang or crash, such as after the display connection is lost.
[[noreturn]] void Fatal(const std::string& message);
// Why the last window the thread asked for could not be created, in words;
// empty when nothing failed.
std::string LastErrorText();

} // namespace platform
