// What the program tells the session manager about itself: how to start it
// again (the binary, no arguments: the program takes none), who runs it,
// where and as which process.
#pragma once

#include <string>
#include <vector>

#include <X11/SM/SMlib.h>

namespace platform {

struct SessionProperty {
    std::string name;
    std::string type;  // SmARRAY8, SmLISTofARRAY8 or SmCARD8
    std::vector<std::string> values;
};

// This process's properties: Program, UserID, RestartCommand, CloneCommand,
// RestartStyleHint (restart if running), ProcessID, CurrentDirectory.
std::vector<SessionProperty> ProcessSessionProperties();

// The libSM form of a set of properties; it points into `properties`, which
// must outlive it.
class SmPropertyList {
public:
    explicit SmPropertyList(std::vector<SessionProperty>& properties);
    int count() const { return static_cast<int>(pointers_.size()); }
    SmProp** data() { return pointers_.data(); }

private:
    std::vector<std::vector<SmPropValue>> values_;
    std::vector<SmProp> props_;
    std::vector<SmProp*> pointers_;
};

} // namespace platform
