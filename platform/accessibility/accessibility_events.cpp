#include "platform/accessibility/accessibility_events.h"

#include <algorithm>
#include <cctype>

namespace platform::accessibility {

namespace {

// A name as listeners' names are compared: lower case, with no dashes.
std::string Folded(std::string_view name)
{
    std::string out;
    for (const char c : name)
        if (c != '-')
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

AtspiEvent Event(const NodeId& source, const char* interface, const char* member, std::string detail = {},
                 int detail1 = 0)
{
    AtspiEvent event;
    event.source = source;
    event.interface = interface;
    event.member = member;
    event.detail = std::move(detail);
    event.detail1 = detail1;
    return event;
}

AtspiEvent StateChanged(const NodeId& source, const char* state, bool on)
{
    return Event(source, "Object", "StateChanged", state, on ? 1 : 0);
}

AtspiEvent NameChanged(const NodeId& source, std::string name)
{
    AtspiEvent event = Event(source, "Object", "PropertyChange", "accessible-name");
    event.data = AtspiEvent::Data::String;
    event.text = std::move(name);
    return event;
}

AtspiEvent ChildrenChanged(const NodeId& parent, bool added, int index, const NodeId& child)
{
    AtspiEvent event = Event(parent, "Object", "ChildrenChanged", added ? "add" : "remove", index);
    event.data = AtspiEvent::Data::Reference;
    event.reference = child;
    return event;
}

AtspiEvent WindowEvent(const NodeId& source, const char* member, std::string name)
{
    AtspiEvent event = Event(source, "Window", member);
    event.data = AtspiEvent::Data::String;
    event.text = std::move(name);
    return event;
}

} // namespace

std::string AtspiEvent::listenerName() const
{
    std::string name = Folded(interface);
    name += ':';
    name += Folded(member);
    if (!detail.empty()) {
        name += ':';
        name += Folded(detail);
    }
    return name;
}

bool ListenerWants(std::string_view wanted, const AtspiEvent& event)
{
    std::string folded = Folded(wanted);
    while (!folded.empty() && folded.back() == ':')
        folded.pop_back();
    if (folded.empty())
        return true;  // every event
    const std::string name = event.listenerName();
    return name.starts_with(folded) && (name.size() == folded.size() || name[folded.size()] == ':');
}

EventTracker::Known* EventTracker::find(HWND window)
{
    const auto it = std::find_if(known_.begin(), known_.end(), [&](const Known& k) { return k.node.window == window; });
    return it == known_.end() ? nullptr : &*it;
}

EventTracker::Known EventTracker::describe(const NodeId& node) const
{
    Known known;
    known.node = node;
    known.placement = tree_.placementOf(node.window);
    known.name = tree_.name(node);
    known.menuSelected = tree_.menuSelection(node.window);
    known.menuOpen = known.menuSelected != -2;
    return known;
}

void EventTracker::takeSnapshot()
{
    known_.clear();
    for (const NodeId& node : tree_.topLevels())
        known_.push_back(describe(node));
}

void EventTracker::windowChanged(HWND window, std::vector<AtspiEvent>& out)
{
    if (HWND owner = tree_.menuOwnerOf(window)) {
        if (Known* known = find(owner))
            follow(*known, out);
        return;
    }
    const std::optional<NodeId> node = tree_.topLevelOf(window);
    Known* known = find(window);
    if (node && known == nullptr) {
        known_.push_back(describe(*node));
        out.push_back(ChildrenChanged(NodeId{}, true, tree_.indexInParent(*node), *node));
        out.push_back(WindowEvent(*node, "Create", known_.back().name));
        return;
    }
    if (!node && known != nullptr) {
        forget(window, out);
        return;
    }
    if (known != nullptr)
        follow(*known, out);
}

void EventTracker::windowRemoved(HWND window, std::vector<AtspiEvent>& out)
{
    if (HWND owner = tree_.menuOwnerOf(window)) {
        // The menu goes with its window: tell it as closed.
        if (Known* known = find(owner); known != nullptr && known->menuOpen) {
            out.push_back(ChildrenChanged(known->node, false, -1, NodeId{Part::Menu, owner, 0}));
            known->menuOpen = false;
            known->menuSelected = -2;
        }
        return;
    }
    forget(window, out);
}

void EventTracker::forget(HWND window, std::vector<AtspiEvent>& out)
{
    Known* known = find(window);
    if (known == nullptr)
        return;
    const NodeId node = known->node;
    out.push_back(WindowEvent(node, "Destroy", known->name));
    out.push_back(ChildrenChanged(NodeId{}, false, -1, node));
    std::erase_if(known_, [&](const Known& k) { return k.node.window == window; });
}

void EventTracker::follow(Known& known, std::vector<AtspiEvent>& out)
{
    const Known now = describe(known.node);
    const NodeId& node = known.node;
    if (now.placement != known.placement) {
        if (known.placement == Placement::Minimized)
            out.push_back(StateChanged(node, "iconified", false));
        if (now.placement == Placement::Minimized) {
            out.push_back(StateChanged(node, "iconified", true));
            out.push_back(WindowEvent(node, "Minimize", now.name));
        } else if (now.placement == Placement::Maximized) {
            out.push_back(WindowEvent(node, "Maximize", now.name));
        } else {
            out.push_back(WindowEvent(node, "Restore", now.name));
        }
        // The buttons that say "Restore" in one state and not in the other.
        for (const Part part : {Part::MinimizeButton, Part::MaximizeButton}) {
            const NodeId button{part, node.window, 0};
            if (tree_.exists(button))
                out.push_back(NameChanged(button, tree_.name(button)));
        }
    }
    if (now.name != known.name)
        out.push_back(NameChanged(node, now.name));
    const NodeId menu{Part::Menu, node.window, 0};
    if (now.menuOpen != known.menuOpen)
        out.push_back(ChildrenChanged(node, now.menuOpen, now.menuOpen ? tree_.indexInParent(menu) : -1, menu));
    if (now.menuSelected != known.menuSelected) {
        if (known.menuSelected >= 0 && known.menuOpen && now.menuOpen) {
            const NodeId old{Part::MenuItem, node.window, known.menuSelected};
            out.push_back(StateChanged(old, "selected", false));
            out.push_back(StateChanged(old, "focused", false));
        }
        if (now.menuSelected >= 0) {
            const NodeId item{Part::MenuItem, node.window, now.menuSelected};
            out.push_back(StateChanged(item, "selected", true));
            out.push_back(StateChanged(item, "focused", true));
            out.push_back(Event(item, "Focus", "Focus"));
        }
    }
    known = now;
}

void EventTracker::activationChanged(HWND previous, HWND active, std::vector<AtspiEvent>& out)
{
    // The window menu takes the keyboard, yet its window stays the active
    // one to the user, as it is drawn: no deactivation for it.
    const bool toItsMenu = active != nullptr && tree_.menuOwnerOf(active) == previous;
    if (Known* known = find(previous); known != nullptr && !toItsMenu) {
        out.push_back(WindowEvent(known->node, "Deactivate", known->name));
        out.push_back(StateChanged(known->node, "active", false));
    }
    if (Known* known = find(active)) {
        const NodeId node = known->node;
        out.push_back(WindowEvent(node, "Activate", known->name));
        out.push_back(StateChanged(node, "active", true));
        // The box announces itself by the focus on its OK; a frame has
        // nothing that takes the focus but itself.
        const NodeId focus = node.part == Part::Alert ? NodeId{Part::OkButton, active, 0} : node;
        out.push_back(StateChanged(focus, "focused", true));
        out.push_back(Event(focus, "Focus", "Focus"));
    }
}

} // namespace platform::accessibility
