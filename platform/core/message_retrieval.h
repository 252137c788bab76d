// What GetMessage and PeekMessage find, in retrieval order, and where a
// retrieved message goes: the loop's side of the queue, for the API and for
// the platform's own modal loops alike.
#pragma once

#include <optional>

#include "platform/api/types.h"
#include "platform/core/message_queue.h"

namespace platform {

class Desktop;

// One look, in retrieval order: the backend's waiting events become
// messages, then posted, quit, input, paint, timer. Paint and timer messages
// are made now, never queued; with `remove` false a due timer stays due.
std::optional<MSG> RetrieveMessage(Desktop& desktop, const MessageFilter& filter, bool remove);

// Hands a retrieved message to its window's procedure, or a WM_TIMER to the
// callback its timer was set with.
LRESULT DispatchInternal(Desktop& desktop, const MSG& msg);

} // namespace platform
