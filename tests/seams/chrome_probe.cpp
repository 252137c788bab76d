#include "chrome_probe.h"

#include <strings.h>

#include "platform/chrome/menu_description.h"
#include "platform/core/desktop.h"

namespace seams {

using platform::Desktop;

std::vector<platform::MessageBoxDescription> OpenMessageBoxes() { return platform::DescribeMessageBoxes(); }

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

HWND OpenSystemMenu()
{
    const std::optional<platform::MenuDescription> menu = platform::DescribeOpenMenu();
    return menu ? menu->window : nullptr;
}

RECT SystemMenuItemRect(UINT command)
{
    const std::optional<platform::MenuDescription> menu = platform::DescribeOpenMenu();
    const platform::MenuItemDescription* item = menu ? menu->item(command) : nullptr;
    return item != nullptr ? item->rect : RECT{};
}

UINT SystemMenuSelection()
{
    const std::optional<platform::MenuDescription> menu = platform::DescribeOpenMenu();
    return menu ? menu->selectedCommand() : 0;
}

} // namespace seams
