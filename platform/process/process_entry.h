// The start of the process, as the C run-time does it before WinMain on
// Windows: the platform comes up, the start-up information is read once,
// and the program's WinMain runs with its show state.
#pragma once

#include <memory>

namespace platform {

class Desktop;

// Brings the platform up as the process entry does: the standard streams
// made safe, the display opened, a desktop running over it. Null, with the
// reason on standard error, when the display cannot be opened.
std::unique_ptr<Desktop> StartDesktop();

// Opens the display unless a desktop is already running (tests and tools
// bring their own), then calls WinMain and returns its exit code. The
// command line is accepted and ignored: the program takes no arguments.
int ProcessMain(int argc, char** argv);

} // namespace platform
