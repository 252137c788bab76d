// The C++ entry point of a framework program, as the library supplies it.
#include "framework/app_entry.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
