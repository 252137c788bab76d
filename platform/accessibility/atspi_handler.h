// The accessibility protocol's method calls on the tree: Accessible,
// Application, Component, Action, Text, the Cache and the standard
// Properties, each answered from the tree as it is now. Everything a call
// carries is another client's input: an unknown path, interface or member,
// a wrong signature and an index or offset out of range each give a D-Bus
// error. Handlers never wait: an action posts a message and returns.
#pragma once

#include <cstdint>
#include <string>

#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/bus_message.h"

namespace platform::accessibility {

// What the handlers say about the application and where it sits.
struct ApplicationContext {
    std::string busName;       // our unique name on the bus
    std::string parentBus;     // the registry's desktop, as Embed returned it
    std::string parentPath = kNullPath;
    std::int32_t id = 0;       // the registry's number for us (Application.Id)
};

class AtspiHandler {
public:
    AtspiHandler(AccessibleTree& tree, ApplicationContext& context)
        : tree_(tree)
        , context_(context)
    {
    }

    BusOutcome handle(const BusCall& call, BusReader& in, BusWriter& out);

private:
    BusOutcome dispatch(const BusCall& call, BusReader& in, BusWriter& out);
    BusOutcome accessible(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out);
    BusOutcome application(std::string_view member, BusReader& in, BusWriter& out);
    BusOutcome component(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out);
    BusOutcome action(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out);
    BusOutcome text(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out);
    BusOutcome properties(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out);
    // One property as a variant; false when the interface has no such one.
    bool property(const NodeId& node, std::string_view interface, std::string_view name, BusWriter& out);
    void allProperties(const NodeId& node, std::string_view interface, BusWriter& out);
    bool implements(const NodeId& node, std::string_view interface) const;
    void reference(const std::optional<NodeId>& node, BusWriter& out) const;

    AccessibleTree& tree_;
    ApplicationContext& context_;
};

constexpr const char* kAccessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* kApplicationInterface = "org.a11y.atspi.Application";
constexpr const char* kComponentInterface = "org.a11y.atspi.Component";
constexpr const char* kActionInterface = "org.a11y.atspi.Action";
constexpr const char* kTextInterface = "org.a11y.atspi.Text";
constexpr const char* kCacheInterface = "org.a11y.atspi.Cache";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The toolkit the application reports, and its version.
constexpr const char* kToolkitName = "Kelvaro";
constexpr const char* kToolkitVersion = "0.1.0";

} // namespace platform::accessibility
