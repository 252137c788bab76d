// Whether the user's session is over for this desktop: the session manager
// said the session ends and the program agreed, or told it to go. From then
// on the display going away is the session's own end, not a fault. A
// desktop part (`Desktop::part<SessionEnd>()`), set by the session client.
#pragma once

namespace platform {

struct SessionEnd {
    bool ended = false;
};

} // namespace platform
