// One pointer event of a test's script, for presses and moves that must be
// looked at between steps (HeadlessBackend::click and drag send all at once).
#pragma once

#include "platform/backends/headless/headless_backend.h"

namespace testing_support {

inline void PostPointer(platform::HeadlessBackend& backend, platform::Instant when, platform::SurfaceId surface,
                        platform::BackendEvent::Type type, POINT windowPoint)
{
    platform::BackendEvent event;
    event.type = type;
    event.surface = surface;
    event.position = windowPoint;  // the backend adds the screen position at delivery
    event.time = when;
    backend.post(when, event);
}

} // namespace testing_support
