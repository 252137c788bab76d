// Stock cursors: a cursor handle is its IDC_ resource number, as stock icons
// are, and stands for one of the shapes the backend shows.
#pragma once

#include <optional>

#include "platform/api/types.h"
#include "platform/backends/backend.h"

namespace platform {

// The shape a stock cursor shows; none for a handle that is no stock cursor.
std::optional<CursorShape> ShapeOfCursor(HCURSOR cursor);

} // namespace platform
