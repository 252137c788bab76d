// Everything a framework program is written against.
#pragma once

#include "framework/afx_message_box.h"
#include "framework/afx_types.h"
#include "framework/cstring.h"
#include "framework/dc.h"
#include "framework/exceptions.h"
#include "framework/frame_wnd.h"
#include "framework/message_map.h"
#include "framework/runtime_class.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "platform/api/window_styles.h"
