#include "platform/accessibility/atspi_handler.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/api/rect.h"

namespace platform::accessibility {

namespace {

BusOutcome InvalidArgs(std::string message) { return BusOutcome::Error(kErrorInvalidArgs, std::move(message)); }
BusOutcome UnknownMethod(std::string_view interface, std::string_view member)
{
    return BusOutcome::Error(kErrorUnknownMethod,
                             "no method " + std::string(member) + " on " + std::string(interface));
}

// Coordinates relative to the screen, the top-level window, or the parent.
enum CoordType : std::uint32_t { kScreen = 0, kWindow = 1, kParent = 2 };

// The byte offset of each character of UTF-8 text, and the end.
std::vector<std::size_t> CharacterStarts(const std::string& text)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

struct TextView {
    std::string text;
    std::vector<std::size_t> starts;
    int count() const { return static_cast<int>(starts.size()) - 1; }
    std::string slice(int from, int to) const { return text.substr(starts[from], starts[to] - starts[from]); }
    char at(int offset) const { return text[starts[offset]]; }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The run of `offset` at a granularity: character, word, sentence, line or
// paragraph (the protocol's 0-4). The text has no sentences of its own, so
// a sentence, a line and a paragraph are the line.
std::pair<int, int> Run(const TextView& view, int offset, std::uint32_t granularity)
{
    const int count = view.count();
    if (granularity == 0)
        return {offset, std::min(offset + 1, count)};
    int start = offset;
    int end = offset;
    if (granularity == 1) {
        while (start > 0 && !IsSpace(view.at(start - 1)))
            --start;
        while (end < count && !IsSpace(view.at(end)))
            ++end;
        return {start, end};
    }
    while (start > 0 && view.at(start - 1) != '\n')
        --start;
    while (end < count && view.at(end) != '\n')
        ++end;
    return {start, end};
}

} // namespace

bool AtspiHandler::implements(const NodeId& node, std::string_view interface) const
{
    if (interface == kAccessibleInterface)
        return true;
    if (interface == kApplicationInterface)
        return node.part == Part::Application;
    if (interface == kComponentInterface)
        return node.part != Part::Application;
    if (interface == kActionInterface)
        return tree_.actionCount(node) > 0;
    if (interface == kTextInterface)
        return tree_.hasText(node);
    return false;
}

void AtspiHandler::reference(const std::optional<NodeId>& node, BusWriter& out) const
{
    out.open('r', "so");
    if (node) {
        out.appendString(context_.busName);
        out.appendObjectPath(PathOf(*node));
    } else {
        out.appendString(context_.parentBus);
        out.appendObjectPath(context_.parentPath);
    }
    out.close();
}

BusOutcome AtspiHandler::handle(const BusCall& call, BusReader& in, BusWriter& out)
{
    BusOutcome outcome = dispatch(call, in, out);
    // A message quotes what the caller sent; it goes back as text D-Bus carries.
    if (!outcome.ok)
        outcome.errorMessage = TextToUtf8(outcome.errorMessage);
    return outcome;
}

BusOutcome AtspiHandler::dispatch(const BusCall& call, BusReader& in, BusWriter& out)
{
    if (call.path == kCachePath) {
        if (call.interface == kCacheInterface && call.member == "GetItems") {
            if (!in.signature().empty())
                return InvalidArgs("GetItems takes no arguments");
            // Nothing is cached ahead: a client asks for what it wants.
            out.open('a', "((so)(so)(so)iiassusau)");
            out.close();
            return BusOutcome::Reply();
        }
        return UnknownMethod(call.interface, call.member);
    }
    std::optional<NodeId> node = ParsePath(call.path);
    if (node && node->part == Part::Frame && node->window != nullptr)
        if (const std::optional<NodeId> top = tree_.topLevelOf(node->window))
            node = top;  // a window's own path is its frame or its alert
    if (!node || !tree_.exists(*node))
        return BusOutcome::Error(kErrorUnknownObject, "no accessible object at " + std::string(call.path));
    if (call.interface == kPropertiesInterface)
        return properties(*node, call.member, in, out);
    if (!implements(*node, call.interface))
        return BusOutcome::Error(kErrorUnknownInterface, "the object has no interface " + std::string(call.interface));
    if (call.interface == kAccessibleInterface)
        return accessible(*node, call.member, in, out);
    if (call.interface == kApplicationInterface)
        return application(call.member, in, out);
    if (call.interface == kComponentInterface)
        return component(*node, call.member, in, out);
    if (call.interface == kActionInterface)
        return action(*node, call.member, in, out);
    return text(*node, call.member, in, out);
}

BusOutcome AtspiHandler::accessible(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out)
{
    const std::string_view signature = in.signature();
    if (member == "GetChildAtIndex") {
        std::int32_t index = 0;
        if (signature != "i" || !in.readInt32(index))
            return InvalidArgs("GetChildAtIndex takes an int32");
        const std::vector<NodeId> children = tree_.children(node);
        if (index < 0 || index >= static_cast<std::int32_t>(children.size()))
            return InvalidArgs("no child at index " + std::to_string(index));
        reference(children[static_cast<std::size_t>(index)], out);
        return BusOutcome::Reply();
    }
    if (!signature.empty())
        return InvalidArgs(std::string(member) + " takes no arguments");
    if (member == "GetChildren") {
        out.open('a', "(so)");
        for (const NodeId& child : tree_.children(node))
            reference(child, out);
        out.close();
    } else if (member == "GetIndexInParent") {
        out.appendInt32(node.part == Part::Application ? -1 : tree_.indexInParent(node));
    } else if (member == "GetRelationSet") {
        out.open('a', "(ua(so))");
        out.close();
    } else if (member == "GetRole") {
        out.appendUint32(tree_.role(node));
    } else if (member == "GetRoleName" || member == "GetLocalizedRoleName") {
        out.appendString(tree_.roleName(node));
    } else if (member == "GetState") {
        const StateSet states = tree_.states(node);
        out.open('a', "u");
        out.appendUint32(states[0]);
        out.appendUint32(states[1]);
        out.close();
    } else if (member == "GetAttributes") {
        out.open('a', "{ss}");
        for (const auto& [key, value] : tree_.attributes(node)) {
            out.open('e', "ss");
            out.appendString(key);
            out.appendString(value);
            out.close();
        }
        out.close();
    } else if (member == "GetApplication") {
        reference(NodeId{}, out);
    } else if (member == "GetInterfaces") {
        out.open('a', "s");
        for (const char* interface : {kAccessibleInterface, kApplicationInterface, kComponentInterface,
                                      kActionInterface, kTextInterface})
            if (implements(node, interface))
                out.appendString(interface);
        out.close();
    } else {
        return UnknownMethod(kAccessibleInterface, member);
    }
    return BusOutcome::Reply();
}

BusOutcome AtspiHandler::application(std::string_view member, BusReader& in, BusWriter& out)
{
    if (member == "GetLocale") {
        std::uint32_t category = 0;
        if (in.signature() != "u" || !in.readUint32(category))
            return InvalidArgs("GetLocale takes a uint32");
        out.appendString("C");
        return BusOutcome::Reply();
    }
    if (member == "GetApplicationBusAddress") {
        if (!in.signature().empty())
            return InvalidArgs("GetApplicationBusAddress takes no arguments");
        out.appendString("");  // no private connection: everything goes over the bus
        return BusOutcome::Reply();
    }
    if (member == "RegisterEventListener" || member == "DeregisterEventListener") {
        std::string event;
        if (in.signature() != "s" || !in.readString(event))
            return InvalidArgs(std::string(member) + " takes a string");
        return BusOutcome::Reply();
    }
    return UnknownMethod(kApplicationInterface, member);
}

BusOutcome AtspiHandler::component(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out)
{
    const std::string_view signature = in.signature();
    const RECT screen = tree_.extents(node);
    // Where "window" and "parent" coordinates start.
    auto originFor = [&](std::uint32_t type) -> std::optional<POINT> {
        if (type == kScreen)
            return POINT{0, 0};
        if (type == kWindow) {
            NodeId top = node;
            while (top.part != Part::Frame && top.part != Part::Alert)
                top = *tree_.parent(top);
            const RECT frame = tree_.extents(top);
            return POINT{frame.left, frame.top};
        }
        if (type == kParent) {
            const std::optional<NodeId> up = tree_.parent(node);
            const RECT rect = up ? tree_.extents(*up) : RECT{};
            return POINT{rect.left, rect.top};
        }
        return std::nullopt;
    };
    if (member == "GetExtents" || member == "GetPosition") {
        std::uint32_t type = 0;
        if (signature != "u" || !in.readUint32(type))
            return InvalidArgs(std::string(member) + " takes a uint32");
        const std::optional<POINT> origin = originFor(type);
        if (!origin)
            return InvalidArgs("unknown coordinate type " + std::to_string(type));
        out.open('r', member == "GetExtents" ? "iiii" : "ii");
        out.appendInt32(screen.left - origin->x);
        out.appendInt32(screen.top - origin->y);
        if (member == "GetExtents") {
            out.appendInt32(Width(screen));
            out.appendInt32(Height(screen));
        }
        out.close();
        return BusOutcome::Reply();
    }
    if (member == "Contains" || member == "GetAccessibleAtPoint") {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::uint32_t type = 0;
        if (signature != "iiu" || !in.readInt32(x) || !in.readInt32(y) || !in.readUint32(type))
            return InvalidArgs(std::string(member) + " takes int32, int32, uint32");
        const std::optional<POINT> origin = originFor(type);
        if (!origin)
            return InvalidArgs("unknown coordinate type " + std::to_string(type));
        const POINT point{static_cast<LONG>(static_cast<std::int64_t>(x) + origin->x),
                          static_cast<LONG>(static_cast<std::int64_t>(y) + origin->y)};
        if (member == "Contains") {
            out.appendBool(Contains(screen, point));
            return BusOutcome::Reply();
        }
        std::optional<NodeId> hit;
        for (const NodeId& child : tree_.children(node))
            if (Contains(tree_.extents(child), point))
                hit = child;
        out.open('r', "so");
        out.appendString(hit ? context_.busName : std::string());
        out.appendObjectPath(hit ? PathOf(*hit) : std::string(kNullPath));
        out.close();
        return BusOutcome::Reply();
    }
    if (!signature.empty())
        return InvalidArgs(std::string(member) + " takes no arguments");
    if (member == "GetSize") {
        out.open('r', "ii");
        out.appendInt32(Width(screen));
        out.appendInt32(Height(screen));
        out.close();
    } else if (member == "GetLayer") {
        // A window's layer for the top levels, a widget's for their parts.
        out.appendUint32(node.part == Part::Frame || node.part == Part::Alert ? 7 : node.part == Part::Menu ? 5 : 3);
    } else if (member == "GetMDIZOrder") {
        out.appendInt16(0);
    } else if (member == "GrabFocus") {
        out.appendBool(false);
    } else if (member == "GetAlpha") {
        out.appendDouble(1.0);
    } else {
        return UnknownMethod(kComponentInterface, member);
    }
    return BusOutcome::Reply();
}

BusOutcome AtspiHandler::action(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out)
{
    const int count = tree_.actionCount(node);
    if (member == "GetActions") {
        if (!in.signature().empty())
            return InvalidArgs("GetActions takes no arguments");
        out.open('a', "(sss)");
        for (int i = 0; i < count; ++i) {
            out.open('r', "sss");
            out.appendString("click");
            out.appendString("");
            out.appendString(tree_.keyBinding(node));
            out.close();
        }
        out.close();
        return BusOutcome::Reply();
    }
    std::int32_t index = 0;
    if (in.signature() != "i" || !in.readInt32(index))
        return InvalidArgs(std::string(member) + " takes an int32");
    if (index < 0 || index >= count)
        return InvalidArgs("no action at index " + std::to_string(index));
    if (member == "GetName" || member == "GetLocalizedName")
        out.appendString("click");
    else if (member == "GetDescription")
        out.appendString("");
    else if (member == "GetKeyBinding")
        out.appendString(tree_.keyBinding(node));
    else if (member == "DoAction")
        out.appendBool(tree_.doAction(node, index));
    else
        return UnknownMethod(kActionInterface, member);
    return BusOutcome::Reply();
}

BusOutcome AtspiHandler::text(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out)
{
    TextView view;
    view.text = tree_.text(node);
    view.starts = CharacterStarts(view.text);
    const int count = view.count();
    const std::string_view signature = in.signature();
    auto emptyAttributes = [&] {
        out.open('a', "{ss}");
        out.close();
    };
    if (member == "GetText") {
        std::int32_t start = 0;
        std::int32_t end = 0;
        if (signature != "ii" || !in.readInt32(start) || !in.readInt32(end))
            return InvalidArgs("GetText takes int32, int32");
        if (end == -1)
            end = count;
        if (start < 0 || start > count || end < start || end > count)
            return InvalidArgs("offsets out of range");
        out.appendString(view.slice(start, end));
        return BusOutcome::Reply();
    }
    if (member == "GetCharacterAtOffset" || member == "GetAttributes") {
        std::int32_t offset = 0;
        if (signature != "i" || !in.readInt32(offset))
            return InvalidArgs(std::string(member) + " takes an int32");
        if (offset < 0 || offset > count || (member == "GetCharacterAtOffset" && offset == count))
            return InvalidArgs("offset out of range");
        if (member == "GetAttributes") {
            emptyAttributes();
            out.appendInt32(0);
            out.appendInt32(count);
            return BusOutcome::Reply();
        }
        // The code point of the character there.
        const std::string character = view.slice(offset, offset + 1);
        std::int32_t codePoint = static_cast<unsigned char>(character[0]);
        if (character.size() == 2)
            codePoint = ((codePoint & 0x1F) << 6) | (static_cast<unsigned char>(character[1]) & 0x3F);
        out.appendInt32(codePoint);
        return BusOutcome::Reply();
    }
    if (member == "GetStringAtOffset" || member == "GetTextAtOffset") {
        std::int32_t offset = 0;
        std::uint32_t kind = 0;
        if (signature != "iu" || !in.readInt32(offset) || !in.readUint32(kind))
            return InvalidArgs(std::string(member) + " takes int32, uint32");
        if (offset < 0 || offset > count)
            return InvalidArgs("offset out of range");
        // GetTextAtOffset's boundaries: char, word start/end, sentence
        // start/end, line start/end (0-6); GetStringAtOffset's granularity:
        // char, word, sentence, line, paragraph (0-4).
        std::uint32_t granularity = kind;
        if (member == "GetTextAtOffset") {
            if (kind > 6)
                return InvalidArgs("unknown boundary " + std::to_string(kind));
            granularity = kind == 0 ? 0 : kind <= 2 ? 1 : 3;
        } else if (kind > 4) {
            return InvalidArgs("unknown granularity " + std::to_string(kind));
        }
        const auto [start, end] = offset == count ? std::pair{count, count} : Run(view, offset, granularity);
        out.appendString(view.slice(start, end));
        out.appendInt32(start);
        out.appendInt32(end);
        return BusOutcome::Reply();
    }
    if (!signature.empty())
        return InvalidArgs(std::string(member) + " takes no arguments");
    if (member == "GetCaretOffset")
        out.appendInt32(0);
    else if (member == "GetNSelections")
        out.appendInt32(0);
    else if (member == "GetDefaultAttributes")
        emptyAttributes();
    else
        return UnknownMethod(kTextInterface, member);
    return BusOutcome::Reply();
}

bool AtspiHandler::property(const NodeId& node, std::string_view interface, std::string_view name, BusWriter& out)
{
    auto string = [&](std::string_view value) {
        out.open('v', "s");
        out.appendString(value);
        out.close();
    };
    auto int32 = [&](std::int32_t value) {
        out.open('v', "i");
        out.appendInt32(value);
        out.close();
    };
    if (interface == kAccessibleInterface) {
        if (name == "Name") {
            string(tree_.name(node));
        } else if (name == "Description" || name == "HelpText") {
            string("");
        } else if (name == "Locale") {
            string("C");
        } else if (name == "AccessibleId") {
            string("");
        } else if (name == "ChildCount") {
            int32(static_cast<std::int32_t>(tree_.children(node).size()));
        } else if (name == "Parent") {
            out.open('v', "(so)");
            reference(tree_.parent(node), out);
            out.close();
        } else {
            return false;
        }
        return true;
    }
    if (interface == kApplicationInterface) {
        if (name == "ToolkitName")
            string(kToolkitName);
        else if (name == "Version")
            string(kToolkitVersion);
        else if (name == "AtspiVersion")
            string("2.1");
        else if (name == "Id")
            int32(context_.id);
        else
            return false;
        return true;
    }
    if (interface == kActionInterface && name == "NActions") {
        int32(tree_.actionCount(node));
        return true;
    }
    if (interface == kTextInterface && (name == "CharacterCount" || name == "CaretOffset")) {
        int32(name == "CaretOffset" ? 0 : static_cast<std::int32_t>(CharacterStarts(tree_.text(node)).size() - 1));
        return true;
    }
    return false;
}

void AtspiHandler::allProperties(const NodeId& node, std::string_view interface, BusWriter& out)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNames{{
        {kAccessibleInterface, "Name"},
        {kAccessibleInterface, "Description"},
        {kAccessibleInterface, "Parent"},
        {kAccessibleInterface, "ChildCount"},
        {kAccessibleInterface, "Locale"},
        {kAccessibleInterface, "AccessibleId"},
        {kAccessibleInterface, "HelpText"},
        {kApplicationInterface, "ToolkitName"},
        {kApplicationInterface, "Version"},
        {kApplicationInterface, "AtspiVersion"},
        {kApplicationInterface, "Id"},
        {kActionInterface, "NActions"},
        {kTextInterface, "CharacterCount"},
        {kTextInterface, "CaretOffset"},
    }};
    out.open('a', "{sv}");
    for (const auto& [owner, name] : kNames) {
        if (owner != interface)
            continue;
        out.open('e', "sv");
        out.appendString(name);
        property(node, interface, name, out);
        out.close();
    }
    out.close();
}

BusOutcome AtspiHandler::properties(const NodeId& node, std::string_view member, BusReader& in, BusWriter& out)
{
    std::string interface;
    std::string name;
    if (member == "Get") {
        if (in.signature() != "ss" || !in.readString(interface) || !in.readString(name))
            return InvalidArgs("Get takes two strings");
        if (!implements(node, interface))
            return BusOutcome::Error(kErrorUnknownInterface, "the object has no interface " + interface);
        if (!property(node, interface, name, out))
            return BusOutcome::Error(kErrorUnknownProperty, "no property " + name + " on " + interface);
        return BusOutcome::Reply();
    }
    if (member == "GetAll") {
        if (in.signature() != "s" || !in.readString(interface))
            return InvalidArgs("GetAll takes a string");
        if (!implements(node, interface))
            return BusOutcome::Error(kErrorUnknownInterface, "the object has no interface " + interface);
        allProperties(node, interface, out);
        return BusOutcome::Reply();
    }
    if (member == "Set") {
        // Only the registry's number for the application may be set.
        std::int32_t id = 0;
        if (in.signature() != "ssv" || !in.readString(interface) || !in.readString(name))
            return InvalidArgs("Set takes two strings and a variant");
        if (node.part != Part::Application || interface != kApplicationInterface || name != "Id")
            return BusOutcome::Error(kErrorPropertyReadOnly, "the property cannot be set");
        if (!in.readVariantInt32(id))
            return InvalidArgs("Id is an int32");
        context_.id = id;
        return BusOutcome::Reply();
    }
    return UnknownMethod(kPropertiesInterface, member);
}

} // namespace platform::accessibility
