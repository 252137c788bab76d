// The process entry of a framework program: starts the platform, runs the
// one application object and returns its exit code.
#pragma once

int AfxWinMain(int argc, char** argv);
