// Which protocol events a change of the desktop's windows makes: a window
// shown or gone (create, destroy, children-changed of the application), its
// placement or title changed (minimize, maximize, restore, state and name
// changes), activation moving (activate, deactivate, the active and focused
// states; a message box's OK takes the focus), the window menu opening and
// its selection moving. It keeps what it last told, so it reports only what
// changed.
#pragma once

#include <string>
#include <vector>

#include "platform/accessibility/accessible_tree.h"

namespace platform::accessibility {

struct AtspiEvent {
    NodeId source;
    const char* interface = "";  // the Event interface's last part: "Window", "Object", "Focus"
    const char* member = "";
    std::string detail;
    int detail1 = 0;
    int detail2 = 0;
    // What any_data carries: an int32 0, a string, or an object reference.
    enum class Data { None, String, Reference } data = Data::None;
    std::string text;
    NodeId reference;

    // Its name folded for comparing with what listeners register
    // ("Object:StateChanged:Focused", "object:state-changed"):
    // "object:statechanged:focused".
    std::string listenerName() const;
};

// A listener of `wanted` hears `event`: the same name, or a shorter one
// that ends at a colon ("object:" and "Object:StateChanged:" hear every
// state's change); an empty one hears everything.
bool ListenerWants(std::string_view wanted, const AtspiEvent& event);

class EventTracker {
public:
    explicit EventTracker(AccessibleTree& tree)
        : tree_(tree)
    {
    }

    void windowChanged(HWND window, std::vector<AtspiEvent>& out);
    void windowRemoved(HWND window, std::vector<AtspiEvent>& out);
    void activationChanged(HWND previous, HWND active, std::vector<AtspiEvent>& out);
    // Takes the tree as it is without telling anyone: at connection.
    void takeSnapshot();

private:
    struct Known {
        NodeId node;
        Placement placement = Placement::Normal;
        std::string name;
        bool menuOpen = false;
        int menuSelected = -1;
    };
    Known* find(HWND window);
    void forget(HWND window, std::vector<AtspiEvent>& out);
    void follow(Known& known, std::vector<AtspiEvent>& out);
    Known describe(const NodeId& node) const;

    AccessibleTree& tree_;
    std::vector<Known> known_;
};

} // namespace platform::accessibility
