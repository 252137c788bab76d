#include "platform/accessibility/accessible_tree.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/chrome/caption_description.h"
#include "platform/chrome/menu_description.h"
#include "platform/chrome/message_box.h"
#include "platform/chrome/message_box_description.h"
#include "platform/chrome/message_box_layout.h"
#include "platform/chrome/system_menu.h"
#include "platform/gfx/font.h"
#include "platform/core/desktop.h"
#include "platform/core/language.h"
#include "platform/core/frame_layout.h"

namespace platform::accessibility {

namespace {

constexpr std::string_view kPrefix = "/org/a11y/atspi/accessible/";

struct PartName {
    Part part;
    std::string_view name;
};

// The path element of each part below a window; the frame and the alert are
// the window's own path.
constexpr std::array<PartName, 8> kPartNames{{
    {Part::SystemButton, "system"},
    {Part::MinimizeButton, "minimize"},
    {Part::MaximizeButton, "maximize"},
    {Part::CloseButton, "close"},
    {Part::Client, "client"},
    {Part::Menu, "menu"},
    {Part::AlertText, "text"},
    {Part::OkButton, "ok"},
}};

std::string_view NameOfPart(Part part)
{
    for (const PartName& entry : kPartNames)
        if (entry.part == part)
            return entry.name;
    return {};
}

MenuState* OpenMenu(Desktop& desktop) { return desktop.part<SystemMenuSlot>().state; }

void Add(StateSet& set, State state) { set[state / 32] |= 1U << (state % 32); }

CaptionButton ButtonOf(Part part)
{
    switch (part) {
    case Part::SystemButton:
        return CaptionButton::SysMenu;
    case Part::MinimizeButton:
        return CaptionButton::Minimize;
    case Part::MaximizeButton:
        return CaptionButton::Maximize;
    case Part::CloseButton:
        return CaptionButton::Close;
    default:
        return CaptionButton::None;
    }
}

// The caption button a node stands for, as the frame draws it; none if the
// frame has no such button.
std::optional<CaptionButtonDescription> CaptionButtonOf(const NodeId& node)
{
    const std::optional<CaptionDescription> caption = DescribeCaption(node.window);
    if (!caption)
        return std::nullopt;
    const CaptionButtonDescription* button = caption->find(ButtonOf(node.part));
    return button ? std::optional<CaptionButtonDescription>(*button) : std::nullopt;
}

// The open menu's item a node stands for, if that menu is the node's window's.
std::optional<MenuItemDescription> MenuItemOf(const NodeId& node)
{
    const std::optional<MenuDescription> menu = DescribeOpenMenu();
    if (!menu || menu->owner != node.window || node.index < 0 ||
        node.index >= static_cast<int>(menu->items.size()))
        return std::nullopt;
    return menu->items[static_cast<std::size_t>(node.index)];
}

// A menu resource's text as it reads: the '&' that marks the mnemonic goes,
// a doubled one is one.
std::string WithoutMnemonic(std::string_view text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain.push_back(text[i]);
    }
    return plain;
}

char MnemonicOf(std::string_view text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&' && text[i + 1] != '&')
            return text[i + 1];
        if (text[i] == '&')
            ++i;
    }
    return 0;
}

} // namespace

std::string TextToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            continue;
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

std::string PathOf(const NodeId& node)
{
    if (node.part == Part::Application)
        return kRootPath;
    char window[2 + 16 + 1];
    std::snprintf(window, sizeof window, "w%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(node.window)));
    std::string path(kPrefix);
    path += window;
    if (node.part == Part::Frame || node.part == Part::Alert)
        return path;
    if (node.part == Part::MenuItem)
        return path + "/menu/" + std::to_string(node.index);
    path += '/';
    path += NameOfPart(node.part);
    return path;
}

std::optional<NodeId> ParsePath(std::string_view path)
{
    if (path == kRootPath)
        return NodeId{};
    if (!path.starts_with(kPrefix))
        return std::nullopt;
    path.remove_prefix(kPrefix.size());
    if (path.empty() || path.front() != 'w')
        return std::nullopt;
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string_view digits = path.substr(0, slash);
    std::uintptr_t handle = 0;
    if (digits.empty() || digits.size() > 16 || digits.front() == '0')
        return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), handle, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    NodeId node;
    node.window = reinterpret_cast<HWND>(handle);
    if (slash == std::string_view::npos) {
        node.part = Part::Frame;  // or Alert: the tree tells which
        return node;
    }
    std::string_view rest = path.substr(slash + 1);
    if (rest.starts_with("menu/")) {
        rest.remove_prefix(5);
        int index = -1;
        const auto [last, bad] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
        if (bad != std::errc() || last != rest.data() + rest.size() || index < 0 ||
            index >= static_cast<int>(kSystemMenuItems.size()) || (rest.size() > 1 && rest.front() == '0'))
            return std::nullopt;
        node.part = Part::MenuItem;
        node.index = index;
        return node;
    }
    for (const PartName& entry : kPartNames) {
        if (entry.name == rest) {
            node.part = entry.part;
            return node;
        }
    }
    return std::nullopt;
}

Window* AccessibleTree::windowOf(const NodeId& node) const
{
    return node.part == Part::Application ? nullptr : desktop_.find(node.window);
}

bool AccessibleTree::isBox(const Window& window) const
{
    return strcasecmp(window.windowClass().name.c_str(), kMessageBoxClass) == 0 &&
           DescribeMessageBox(window.handle()).has_value();
}

bool AccessibleTree::isTopLevel(const Window& window) const
{
    return window.shown() && !window.destroying() && !window.popupSurface() &&
           (window.style() & WS_CAPTION) == WS_CAPTION;
}

std::vector<NodeId> AccessibleTree::topLevels() const
{
    std::vector<NodeId> nodes;
    for (HWND handle : desktop_.windows())
        if (std::optional<NodeId> node = topLevelOf(handle))
            nodes.push_back(*node);
    return nodes;
}

std::optional<NodeId> AccessibleTree::topLevelOf(HWND handle) const
{
    const Window* window = desktop_.find(handle);
    if (window == nullptr || !isTopLevel(*window))
        return std::nullopt;
    return NodeId{isBox(*window) ? Part::Alert : Part::Frame, handle, 0};
}

bool AccessibleTree::exists(const NodeId& node) const
{
    if (node.part == Part::Application)
        return true;
    const Window* window = windowOf(node);
    if (window == nullptr || !isTopLevel(*window))
        return false;
    const bool box = isBox(*window);
    switch (node.part) {
    case Part::Application:
        return true;
    case Part::Frame:
        return !box;
    case Part::Alert:
    case Part::AlertText:
    case Part::OkButton:
        return box;
    case Part::SystemButton:
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton:
        return !box && CaptionButtonOf(node).has_value();
    case Part::Client:
        return !box;
    case Part::Menu:
    case Part::MenuItem: {
        // Open while its window is on screen: a menu on its way out is gone.
        const std::optional<MenuDescription> menu = DescribeOpenMenu();
        const Window* popup = menu ? desktop_.find(menu->window) : nullptr;
        if (box || !menu || menu->owner != node.window || popup == nullptr || !popup->shown() || popup->destroying())
            return false;
        return node.part == Part::Menu || MenuItemOf(node).has_value();
    }
    }
    return false;
}

std::vector<NodeId> AccessibleTree::children(const NodeId& node) const
{
    std::vector<NodeId> result;
    if (!exists(node))
        return result;
    if (node.part == Part::Application)
        return topLevels();
    auto add = [&](Part part, int index = 0) {
        const NodeId child{part, node.window, index};
        if (exists(child))
            result.push_back(child);
    };
    switch (node.part) {
    case Part::Frame:
        add(Part::SystemButton);
        add(Part::MinimizeButton);
        add(Part::MaximizeButton);
        add(Part::CloseButton);
        add(Part::Client);
        add(Part::Menu);
        break;
    case Part::Menu:
        if (const std::optional<MenuDescription> menu = DescribeOpenMenu())
            for (int i = 0; i < static_cast<int>(menu->items.size()); ++i)
                add(Part::MenuItem, i);
        break;
    case Part::Alert:
        add(Part::AlertText);
        add(Part::OkButton);
        break;
    default:
        break;
    }
    return result;
}

std::optional<NodeId> AccessibleTree::parent(const NodeId& node) const
{
    switch (node.part) {
    case Part::Application:
        return std::nullopt;
    case Part::Frame:
    case Part::Alert:
        return NodeId{};
    case Part::MenuItem:
        return NodeId{Part::Menu, node.window, 0};
    case Part::AlertText:
    case Part::OkButton:
        return NodeId{Part::Alert, node.window, 0};
    default:
        return NodeId{Part::Frame, node.window, 0};
    }
}

int AccessibleTree::indexInParent(const NodeId& node) const
{
    const std::optional<NodeId> up = parent(node);
    if (!up)
        return -1;
    const std::vector<NodeId> siblings = children(*up);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == node)
            return static_cast<int>(i);
    return -1;
}

Placement AccessibleTree::placementOf(HWND handle) const
{
    const Window* window = desktop_.find(handle);
    return window ? window->placement() : Placement::Normal;
}

HWND AccessibleTree::menuOwnerOf(HWND popup) const
{
    const std::optional<MenuDescription> menu = DescribeOpenMenu();
    return menu && menu->window == popup && popup != nullptr ? menu->owner : nullptr;
}

int AccessibleTree::menuSelection(HWND frame) const
{
    if (!exists(NodeId{Part::Menu, frame, 0}))
        return -2;
    const std::optional<MenuDescription> menu = DescribeOpenMenu();
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].selected)
            return static_cast<int>(i);
    return -1;
}

std::uint32_t AccessibleTree::role(const NodeId& node) const
{
    switch (node.part) {
    case Part::Application:
        return kRoleApplication;
    case Part::Frame:
        return kRoleFrame;
    case Part::Alert:
        return kRoleAlert;
    case Part::AlertText:
        return kRoleLabel;
    case Part::Client:
        return kRolePanel;
    case Part::Menu:
        return kRoleMenu;
    case Part::MenuItem: {
        const std::optional<MenuItemDescription> item = MenuItemOf(node);
        return item && item->separator ? kRoleSeparator : kRoleMenuItem;
    }
    case Part::SystemButton:
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton:
    case Part::OkButton:
        return kRolePushButton;
    }
    return kRolePanel;
}

std::string_view AccessibleTree::roleName(const NodeId& node) const
{
    switch (role(node)) {
    case kRoleApplication:
        return "application";
    case kRoleFrame:
        return "frame";
    case kRoleAlert:
        return "alert";
    case kRoleLabel:
        return "label";
    case kRoleMenu:
        return "menu";
    case kRoleMenuItem:
        return "menu item";
    case kRoleSeparator:
        return "separator";
    case kRolePushButton:
        return "push button";
    default:
        return "panel";
    }
}

std::string AccessibleTree::name(const NodeId& node) const
{
    const Window* window = windowOf(node);
    switch (node.part) {
    case Part::Application:
        return "Kelvaro";
    case Part::Frame:
    case Part::Alert:
        return window ? TextToUtf8(window->title()) : std::string();
    case Part::SystemButton:
        return "System";
    case Part::MinimizeButton:
    case Part::MaximizeButton: {
        // The button that would restore says so, as its glyph shows.
        const std::optional<CaptionButtonDescription> button = CaptionButtonOf(node);
        if (button && button->command == SC_RESTORE)
            return "Restore";
        return node.part == Part::MinimizeButton ? "Minimize" : "Maximize";
    }
    case Part::CloseButton:
        return "Close";
    case Part::OkButton:
        return SystemText(kMessageBoxOkLabel);  // as the box shows it
    case Part::AlertText:
        return text(node);
    case Part::MenuItem: {
        const std::optional<MenuItemDescription> item = MenuItemOf(node);
        return item ? WithoutMnemonic(item->text) : std::string();
    }
    case Part::Client:
    case Part::Menu:
        return {};
    }
    return {};
}

StateSet AccessibleTree::states(const NodeId& node) const
{
    StateSet set{};
    if (!exists(node))
        return set;
    if (node.part == Part::Application)
        return set;
    const Window& window = *windowOf(node);
    const bool showing = window.shown() && !window.minimized();
    const bool active = desktop_.activeWindow() == window.handle();
    const std::optional<MenuDescription> menu = DescribeOpenMenu();
    const bool menuOpen = menu && menu->owner == window.handle();
    if (window.shown())
        Add(set, kStateVisible);
    if (showing)
        Add(set, kStateShowing);
    auto enabledIf = [&](bool enabled) {
        if (enabled && window.enabled()) {
            Add(set, kStateEnabled);
            Add(set, kStateSensitive);
        }
    };
    switch (node.part) {
    case Part::Application:
        break;
    case Part::Frame:
    case Part::Alert:
        enabledIf(true);
        if (active || (menuOpen && node.part == Part::Frame)) {
            Add(set, kStateActive);
            if (!menuOpen)
                Add(set, kStateFocused);
        }
        Add(set, kStateFocusable);
        if (window.minimized())
            Add(set, kStateIconified);
        if (window.layout().frameKind == FrameKind::Sizing && !window.maximized() && !window.minimized())
            Add(set, kStateResizable);
        if (node.part == Part::Alert)
            Add(set, kStateModal);
        break;
    case Part::SystemButton:
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton: {
        const std::optional<CaptionButtonDescription> button = CaptionButtonOf(node);
        enabledIf(button && button->enabled);
        break;
    }
    case Part::Client:
        enabledIf(true);
        break;
    case Part::Menu:
        enabledIf(true);
        break;
    case Part::MenuItem: {
        const MenuItemDescription& item = menu->items[static_cast<std::size_t>(node.index)];
        if (item.enabled) {
            Add(set, kStateEnabled);
            Add(set, kStateSensitive);
        }
        if (!item.separator)
            Add(set, kStateSelectable);
        if (item.selected) {
            Add(set, kStateSelected);
            Add(set, kStateFocused);
        }
        break;
    }
    case Part::AlertText:
        Add(set, kStateEnabled);
        Add(set, kStateSensitive);
        if (window.layout().client.bottom > 0)
            Add(set, kStateMultiLine);
        break;
    case Part::OkButton: {
        enabledIf(true);
        Add(set, kStateFocusable);
        const std::optional<MessageBoxDescription> box = DescribeMessageBox(window.handle());
        if (box && !box->buttons.empty()) {
            if (box->buttons.front().isDefault)
                Add(set, kStateIsDefault);
            if (box->buttons.front().focused)
                Add(set, kStateFocused);
        }
        break;
    }
    }
    // A part the layout left no room for is not on screen.
    if (node.part != Part::Frame && node.part != Part::Alert && IsEmpty(extents(node))) {
        set[kStateShowing / 32] &= ~(1U << (kStateShowing % 32));
        set[kStateVisible / 32] &= ~(1U << (kStateVisible % 32));
    }
    return set;
}

RECT AccessibleTree::displayRectInWindow(const Window& window, const RECT& inWindow) const
{
    if (IsEmpty(inWindow))
        return RECT{};
    const RECT outer = window.rect();
    const RECT shown = desktop_.backend().displayRect(window.surface(), outer);
    // The scale along each axis, from the window's own two rectangles, so a
    // part lies where its pixels are on the display.
    const double sx = Width(outer) > 0 ? static_cast<double>(Width(shown)) / Width(outer) : 1.0;
    const double sy = Height(outer) > 0 ? static_cast<double>(Height(shown)) / Height(outer) : 1.0;
    auto x = [&](LONG v) { return static_cast<LONG>(shown.left + std::lround(v * sx)); };
    auto y = [&](LONG v) { return static_cast<LONG>(shown.top + std::lround(v * sy)); };
    return RECT{x(inWindow.left), y(inWindow.top), x(inWindow.right), y(inWindow.bottom)};
}

RECT AccessibleTree::extents(const NodeId& node) const
{
    if (!exists(node) || node.part == Part::Application)
        return RECT{};
    const Window& window = *windowOf(node);
    const FrameLayout& layout = window.layout();
    (void)layout;
    const RECT whole{0, 0, Width(window.rect()), Height(window.rect())};
    const RECT client = layout.client;
    switch (node.part) {
    case Part::Application:
        return RECT{};
    case Part::Frame:
    case Part::Alert:
        return displayRectInWindow(window, whole);
    case Part::SystemButton:
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton:
        return displayRectInWindow(window, CaptionButtonOf(node)->rect);
    case Part::Client:
        return displayRectInWindow(window, client);
    case Part::OkButton: {
        const std::optional<MessageBoxDescription> box = DescribeMessageBox(window.handle());
        return box && !box->buttons.empty() ? displayRectInWindow(window, box->buttons.front().rect) : RECT{};
    }
    case Part::AlertText: {
        // The lines where the box's layout puts them, as wide as the widest.
        const std::optional<MessageBoxDescription> box = DescribeMessageBox(window.handle());
        if (!box)
            return RECT{};
        const std::vector<std::string> lines = SplitMessageLines(box->text);
        const MessageBoxLayout boxLayout = LayOutMessageBox(box->caption, lines, box->type, box->unicode);
        const BitmapFont& font = SystemFont();
        int width = 0;
        for (const std::string& line : lines)
            width = std::max(width, box->unicode ? font.textWidthUtf8(line) : font.textWidth(line));
        const RECT text{boxLayout.text.x, boxLayout.text.y, boxLayout.text.x + width,
                        boxLayout.text.y + static_cast<LONG>(lines.size()) * font.height()};
        return displayRectInWindow(window, Intersect(Offset(text, client.left, client.top), client));
    }
    case Part::Menu:
    case Part::MenuItem: {
        const std::optional<MenuDescription> menu = DescribeOpenMenu();
        const Window* popup = desktop_.find(menu->window);
        if (popup == nullptr)
            return RECT{};
        const RECT inMenu = node.part == Part::Menu ? RECT{0, 0, Width(popup->rect()), Height(popup->rect())}
                                                    : menu->items[static_cast<std::size_t>(node.index)].rect;
        return displayRectInWindow(*popup, inMenu);
    }
    }
    return RECT{};
}

std::vector<std::pair<std::string, std::string>> AccessibleTree::attributes(const NodeId& node) const
{
    std::vector<std::pair<std::string, std::string>> result;
    if (node.part == Part::Application)
        result.emplace_back("toolkit", "Kelvaro");
    const Window* window = windowOf(node);
    if (window != nullptr && (node.part == Part::Frame || node.part == Part::Alert) && exists(node)) {
        // The protocol has no state for a maximised window; say so here.
        result.emplace_back("window-state", window->maximized()   ? "maximized"
                                            : window->minimized() ? "minimized"
                                                                  : "normal");
    }
    return result;
}

bool AccessibleTree::hasText(const NodeId& node) const
{
    return node.part == Part::Client || node.part == Part::AlertText;
}

std::string AccessibleTree::text(const NodeId& node) const
{
    if (!exists(node) || !hasText(node))
        return {};
    const Window& window = *windowOf(node);
    if (node.part == Part::Client)
        return TextToUtf8(window.clientText());
    const std::optional<MessageBoxDescription> box = DescribeMessageBox(window.handle());
    if (!box)
        return {};
    return box->unicode ? box->text : TextToUtf8(box->text);
}

int AccessibleTree::actionCount(const NodeId& node) const
{
    switch (node.part) {
    case Part::SystemButton:
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton:
    case Part::OkButton:
        return 1;
    case Part::MenuItem: {
        const std::optional<MenuItemDescription> item = MenuItemOf(node);
        return item && !item->separator ? 1 : 0;
    }
    default:
        return 0;
    }
}

std::string AccessibleTree::keyBinding(const NodeId& node) const
{
    const std::optional<MenuItemDescription> item =
        node.part == Part::MenuItem ? MenuItemOf(node) : std::nullopt;
    if (!item || item->separator)
        return {};
    // mnemonic;path;accelerator, as toolkits give it, the accelerator's
    // modifiers in angle brackets ("Alt+F4" is "<Alt>F4").
    std::string binding;
    if (const char mnemonic = MnemonicOf(item->text))
        binding.push_back(mnemonic);
    binding += ";;";
    std::string_view accelerator = item->accelerator;
    for (std::size_t plus; (plus = accelerator.find('+')) != std::string_view::npos && plus + 1 < accelerator.size();) {
        binding += '<';
        binding += accelerator.substr(0, plus);
        binding += '>';
        accelerator.remove_prefix(plus + 1);
    }
    binding += accelerator;
    return binding;
}

bool AccessibleTree::doAction(const NodeId& node, int index) const
{
    if (index < 0 || index >= actionCount(node) || !exists(node))
        return false;
    Window& window = *windowOf(node);
    if (!window.enabled() && node.part != Part::OkButton && node.part != Part::MenuItem)
        return false;
    HWND handle = window.handle();
    const FrameLayout& layout = window.layout();
    switch (node.part) {
    case Part::MinimizeButton:
    case Part::MaximizeButton:
    case Part::CloseButton: {
        const std::optional<CaptionButtonDescription> button = CaptionButtonOf(node);
        return button && button->enabled && button->command != 0 &&
               PostMessageA(handle, WM_SYSCOMMAND, button->command, 0) != FALSE;
    }
    case Part::SystemButton: {
        // The menu opens from the keyboard's road, its first item selected.
        const RECT rect = window.rect();
        return PostMessageA(handle, WM_SYSCOMMAND, SC_KEYMENU,
                            MAKELPARAM(rect.left + layout.caption.left, rect.top + layout.caption.bottom)) != FALSE;
    }
    case Part::OkButton:
        return PostMessageA(handle, WM_CLOSE, 0, 0) != FALSE;
    case Part::MenuItem: {
        const std::optional<MenuItemDescription> item = MenuItemOf(node);
        MenuState* open = OpenMenu(desktop_);
        if (!item || !item->enabled || item->separator || open == nullptr || open->finished())
            return false;
        MenuState& menu = *open;
        menu.chosen = node.index;
        // The menu's loop may be asleep: a message wakes it to see the choice.
        return PostMessageA(menu.window, WM_NULL, 0, 0) != FALSE;
    }
    default:
        return false;
    }
}

} // namespace platform::accessibility
