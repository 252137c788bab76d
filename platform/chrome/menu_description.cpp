#include "platform/chrome/menu_description.h"

#include <utility>

#include "platform/chrome/system_menu.h"
#include "platform/core/desktop.h"

namespace platform {

const MenuItemDescription* MenuDescription::item(UINT command) const
{
    if (command == 0)
        return nullptr;
    for (const MenuItemDescription& candidate : items) {
        if (candidate.command == command)
            return &candidate;
    }
    return nullptr;
}

UINT MenuDescription::selectedCommand() const
{
    for (const MenuItemDescription& candidate : items) {
        if (candidate.selected)
            return candidate.command;
    }
    return 0;
}

std::string MnemonicText(std::string_view label, char mnemonic)
{
    std::string text;
    text.reserve(label.size() + 1);
    bool marked = mnemonic == 0;
    for (char c : label) {
        if (c == '&')
            text += '&';
        else if (!marked && c == mnemonic) {
            text += '&';
            marked = true;
        }
        text += c;
    }
    return text;
}

std::optional<MenuDescription> DescribeOpenMenu()
{
    if (!Desktop::exists())
        return std::nullopt;
    Desktop& desktop = Desktop::get();
    const MenuState* state = desktop.part<SystemMenuSlot>().state;
    const Window* window = state != nullptr ? desktop.find(state->window) : nullptr;
    if (window == nullptr)
        return std::nullopt;

    MenuDescription menu;
    menu.window = state->window;
    menu.owner = state->owner;
    menu.windowRect = window->rect();
    for (std::size_t i = 0; i < kSystemMenuItems.size(); ++i) {
        const MenuItem& item = kSystemMenuItems[i];
        MenuItemDescription described;
        // As the menu shows it: the translation, in UTF-8.
        described.text = state->texts[i].marked;
        described.accelerator = state->texts[i].accelerator;
        described.command = item.command;
        described.separator = item.command == 0;
        described.enabled = state->enabled[i];
        described.selected = state->selected == static_cast<int>(i);
        described.rect = state->layout.items[i];
        menu.items.push_back(std::move(described));
    }
    return menu;
}

} // namespace platform
