#include "chrome_probe.h"

#include <strings.h>

#include "platform/chrome/system_menu.h"
#include "platform/core/desktop.h"

namespace seams {

using platform::Desktop;

std::vector<platform::MessageBoxInfo> OpenMessageBoxes()
{
    std::vector<platform::MessageBoxInfo> open;
    if (!Desktop::exists())
        return open;
    const auto& boxes = Desktop::get().part<platform::MessageBoxRegistry>();
    for (HWND handle : Desktop::get().windows()) {
        if (const platform::MessageBoxState* box = boxes.find(handle))
            open.push_back(box->info);
    }
    return open;
}

std::size_t WindowsOfClass(const char* className)
{
    std::size_t count = 0;
    if (!Desktop::exists())
        return count;
    for (HWND handle : Desktop::get().windows()) {
        const platform::Window* window = Desktop::get().find(handle);
        if (strcasecmp(window->windowClass().name.c_str(), className) == 0)
            ++count;
    }
    return count;
}

namespace {

const platform::MenuState* OpenMenu()
{
    return Desktop::exists() ? Desktop::get().part<platform::SystemMenuSlot>().state : nullptr;
}

} // namespace

HWND OpenSystemMenu()
{
    const platform::MenuState* menu = OpenMenu();
    return menu != nullptr ? menu->window : nullptr;
}

RECT SystemMenuItemRect(UINT command)
{
    const platform::MenuState* menu = OpenMenu();
    if (menu == nullptr || menu->window == nullptr || command == 0)
        return RECT{};
    for (std::size_t i = 0; i < platform::kSystemMenuItems.size(); ++i) {
        if (platform::kSystemMenuItems[i].command == command)
            return menu->layout.items[i];
    }
    return RECT{};
}

UINT SystemMenuSelection()
{
    const platform::MenuState* menu = OpenMenu();
    return menu != nullptr && menu->selected >= 0 ? platform::kSystemMenuItems[menu->selected].command : 0;
}

} // namespace seams
