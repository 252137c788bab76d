// The accessible objects of the desktop's windows, made on demand from the
// models that draw them: a frame's layout, the open window menu, the open
// message box, the window itself. Nothing is kept: every question reads the
// desktop as it is now, so the tree can never disagree with the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/types.h"
#include "platform/core/window.h"

namespace platform {
class Desktop;
class Window;
}

namespace platform::accessibility {

// The object kinds, and where each sits: the application holds one frame
// per captioned window and one alert per message box; a frame holds its
// title-bar buttons, its client panel and, while open, its window menu; the
// menu holds its items; an alert holds its text and its OK button.
enum class Part {
    Application,
    Frame,
    SystemButton,
    MinimizeButton,
    MaximizeButton,
    CloseButton,
    Client,
    Menu,
    MenuItem,
    Alert,
    AlertText,
    OkButton,
};

struct NodeId {
    Part part = Part::Application;
    HWND window = nullptr;  // the frame's or the box's window; null for the application
    int index = 0;          // a menu item's position in the menu
    bool operator==(const NodeId&) const = default;
};

// The object path of a node, and the node a path names. Parsing checks the
// form only; whether the node is alive is the tree's question.
std::string PathOf(const NodeId& node);
std::optional<NodeId> ParsePath(std::string_view path);

constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr const char* kNullPath = "/org/a11y/atspi/null";

// Role and state numbers as the accessibility protocol defines them.
enum Role : std::uint32_t {
    kRoleAlert = 2,
    kRoleFrame = 23,
    kRoleLabel = 29,
    kRoleMenu = 33,
    kRoleMenuItem = 35,
    kRolePanel = 39,
    kRolePushButton = 43,
    kRoleSeparator = 50,
    kRoleApplication = 75,
};

enum State : std::uint32_t {
    kStateActive = 1,
    kStateEnabled = 8,
    kStateFocusable = 11,
    kStateFocused = 12,
    kStateIconified = 15,
    kStateModal = 16,
    kStateMultiLine = 17,
    kStateResizable = 21,
    kStateSelectable = 22,
    kStateSelected = 23,
    kStateSensitive = 24,
    kStateShowing = 25,
    kStateVisible = 30,
    kStateIsDefault = 39,
};

// A state set as the protocol sends it: two 32-bit words.
using StateSet = std::array<std::uint32_t, 2>;
constexpr bool Has(const StateSet& set, State state) { return (set[state / 32] >> (state % 32)) & 1U; }

class AccessibleTree {
public:
    explicit AccessibleTree(Desktop& desktop)
        : desktop_(desktop)
    {
    }

    // The node is there now (its window alive and shown, its part present).
    bool exists(const NodeId& node) const;
    std::vector<NodeId> children(const NodeId& node) const;
    // None for the application, whose parent is the desktop of the registry.
    std::optional<NodeId> parent(const NodeId& node) const;
    int indexInParent(const NodeId& node) const;
    // The top-level objects, one per captioned window shown, in creation order.
    std::vector<NodeId> topLevels() const;
    // The top-level object of a window, if it has one.
    std::optional<NodeId> topLevelOf(HWND window) const;

    // What the events follow: a window's placement, the frame whose menu
    // `popup` is (null if it is none), and the open menu's selection (-1 for
    // none, -2 when no menu of `frame` is open).
    Placement placementOf(HWND window) const;
    HWND menuOwnerOf(HWND popup) const;
    int menuSelection(HWND frame) const;

    std::uint32_t role(const NodeId& node) const;
    std::string_view roleName(const NodeId& node) const;
    // UTF-8: window texts are the platform's single-byte code page (Latin-1).
    std::string name(const NodeId& node) const;
    StateSet states(const NodeId& node) const;
    // Screen rectangle in the display's own pixels; empty for the application.
    RECT extents(const NodeId& node) const;
    // Extra facts as key/value pairs (a frame's window state).
    std::vector<std::pair<std::string, std::string>> attributes(const NodeId& node) const;

    bool hasText(const NodeId& node) const;
    std::string text(const NodeId& node) const;

    // Each object with an action has one, "click"; the menu's items have
    // their key binding there. doAction does what a click does, by posting,
    // so the program sees it as a click and the caller never waits.
    int actionCount(const NodeId& node) const;
    std::string keyBinding(const NodeId& node) const;
    bool doAction(const NodeId& node, int index) const;

private:
    Window* windowOf(const NodeId& node) const;
    bool isTopLevel(const Window& window) const;
    bool isBox(const Window& window) const;
    RECT displayRectInWindow(const Window& window, const RECT& inWindow) const;

    Desktop& desktop_;
};

// Window text in the platform's code page as UTF-8, with no NUL bytes.
std::string TextToUtf8(std::string_view text);

} // namespace platform::accessibility
