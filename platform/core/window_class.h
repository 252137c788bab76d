// The platform's record of a registered window class.
#pragma once

#include <list>
#include <string>

#include "platform/api/class_api.h"

namespace platform {

struct WindowClass {
    std::string name;  // compared without regard to case, as Win32 does
    WNDCLASSA attributes;
    WORD atom = 0;
};

// The classes registered on the desktop. A list, so that what find()
// returned stays put while other classes come and go.
class WindowClassTable {
public:
    // Null for a null name or one not registered.
    const WindowClass* find(const char* name) const;
    // The new class's atom; 0 when the description is incomplete or the
    // name is taken.
    WORD add(const WNDCLASSA& description);
    bool remove(const char* name);

private:
    std::list<WindowClass> classes_;
    WORD nextAtom_ = 0xC000;
};

} // namespace platform
