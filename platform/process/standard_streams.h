// Standard input, output and error as the process found them. A descriptor
// among 0-2 that is closed at start would be taken by the next file the
// process opens (the display connection, say), and a warning meant for
// standard error would then be written into it.
#pragma once

namespace platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// no later file takes their numbers. False if one could not be opened.
bool OpenClosedStandardStreams();

} // namespace platform
