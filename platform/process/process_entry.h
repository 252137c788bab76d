// The start of the process, as the C run-time does it before WinMain on
// Windows: the platform comes up, the start-up information is read once,
// and the program's WinMain runs with its show state.
#pragma once

namespace platform {

// Opens the display unless a desktop is already running (tests and tools
// bring their own), then calls WinMain and returns its exit code. The
// command line is accepted and ignored: the program takes no arguments.
int ProcessMain(int argc, char** argv);

} // namespace platform
