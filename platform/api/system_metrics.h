// System metrics: the sizes of the non-client parts and of the screen.
#pragma once

#include "platform/api/types.h"

// SM_ values; screen sizes come from the backend once one is running.
int GetSystemMetrics(int index);

// How long after a press a second one makes a double-click, in milliseconds.
UINT GetDoubleClickTime();
