// One pointer event of a test's script, for presses and moves that must be
// looked at between steps (HeadlessBackend::click and drag send all at once).
#pragma once

#include "platform/backends/headless/headless_backend.h"

namespace testing_support {

inline void PostPointer(platform::HeadlessBackend& backend, platform::Instant when, platform::SurfaceId surface,
                        platform::BackendEvent::Type type, POINT windowPoint)
{
    // The backend adds the screen position at delivery.
    backend.post(when, platform::BackendEvent::pointer(type, surface, windowPoint, POINT{},
                                                       platform::PointerButton::Left, 0, when));
}

} // namespace testing_support
