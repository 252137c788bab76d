#include "platform/chrome/message_box_layout.h"

#include <algorithm>
#include <sstream>

#include "platform/api/window_styles.h"
#include "platform/core/language.h"
#include "platform/gfx/font.h"
#include "platform/gfx/icons.h"

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

} // namespace

std::vector<std::string> SplitMessageLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    if (lines.empty())
        lines.emplace_back();
    return lines;
}

bool MessageBoxHasIcon(UINT type) { return (type & MB_ICONMASK) != 0; }

MessageBoxLayout LayOutMessageBox(const std::string& caption, const std::vector<std::string>& lines, UINT type,
                                  bool unicode)
{
    const BitmapFont& font = SystemFont();
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, unicode ? font.textWidthUtf8(line) : font.textWidth(line));
    const int textHeight = static_cast<int>(lines.size()) * font.height();
    const int iconSize = MessageBoxHasIcon(type) ? StopIcon().width() : 0;
    const int contentWidth = iconSize + (iconSize ? kIconGap : 0) + textWidth;
    const int contentHeight = std::max(iconSize, textHeight);

    MessageBoxLayout layout;
    const int buttonWidth = std::max(kButtonWidth, font.textWidthUtf8(SystemText(kMessageBoxOkLabel)) + 2 * kMargin);
    layout.client.cx = std::max({contentWidth, buttonWidth, font.textWidth(caption) + 40}) + 2 * kMargin;
    layout.client.cy = kMargin + contentHeight + kMargin + kButtonHeight + kMargin;
    layout.icon = RECT{kMargin, kMargin, kMargin + iconSize, kMargin + iconSize};
    layout.text = POINT{kMargin + iconSize + (iconSize ? kIconGap : 0), kMargin + (contentHeight - textHeight) / 2};
    const int buttonLeft = (layout.client.cx - buttonWidth) / 2;
    const int buttonTop = kMargin + contentHeight + kMargin;
    layout.button = RECT{buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + kButtonHeight};
    return layout;
}

} // namespace platform
