// The framework's side of the process entry: runs the one application
// object and returns its exit code.
#pragma once

#include "platform/api/types.h"

int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
