// The C++ entry point of a program on the platform.
#include "platform/process/process_entry.h"

int main(int argc, char** argv) { return platform::ProcessMain(argc, argv); }
