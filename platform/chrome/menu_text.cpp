#include "platform/chrome/menu_text.h"

#include "platform/api/utf8.h"

namespace platform {

MenuText ParseMenuText(std::string_view text)
{
    MenuText out;
    const std::size_t tab = text.find('\t');
    if (tab != std::string_view::npos)
        out.accelerator = std::string(text.substr(tab + 1));
    const std::string_view label = text.substr(0, tab);
    out.marked = std::string(label);
    for (std::size_t at = 0; at < label.size();) {
        if (label[at] != '&') {
            const std::size_t start = at;
            NextCodePoint(label, at);
            out.label.append(label.substr(start, at - start));
            continue;
        }
        ++at;
        if (at == label.size())
            break;  // a trailing '&' marks nothing
        if (label[at] == '&') {
            out.label += '&';
            ++at;
            continue;
        }
        // The first marked letter counts, as in menu resources.
        const std::size_t start = at;
        const char32_t code = NextCodePoint(label, at);
        if (out.mnemonic == 0) {
            out.mnemonic = code;
            out.mnemonicAt = out.label.size();
            out.mnemonicSize = at - start;
        }
        out.label.append(label.substr(start, at - start));
    }
    return out;
}

char32_t UpperCaseLetter(char32_t code)
{
    if (code >= U'a' && code <= U'z')
        return code - 0x20;
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7)
        return code - 0x20;
    if (code == 0xFF)
        return 0x178;
    if (code >= 0x100 && code <= 0x17F && code != 0x130 && code != 0x131 && code != 0x138 && code != 0x149 &&
        code != 0x178 && code != 0x17F) {
        // Pairs: upper case even, lower odd; in Ĺ..ň and Ź..ž the other way.
        const bool oddUpper = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
        const bool lower = oddUpper ? code % 2 == 0 : code % 2 == 1;
        return lower ? code - 1 : code;
    }
    if (code >= 0x430 && code <= 0x44F)
        return code - 0x20;
    if (code >= 0x450 && code <= 0x45F)
        return code - 0x50;
    if (code == 0x491)
        return 0x490;
    return code;
}

} // namespace platform
