// A menu item's text as menu resources write it: "&" before the mnemonic
// letter ("&&" for an ampersand), and a tab before the shortcut shown at
// the right ("&Close\tAlt+F4"). Translations keep that form, so each
// language chooses its own letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

struct MenuText {
    std::string marked;           // the label as given, '&' markers included
    std::string label;            // UTF-8, without the markers
    std::string accelerator;      // after the tab; empty for none
    char32_t mnemonic = 0;        // the marked letter; 0 for none
    std::size_t mnemonicAt = 0;   // its byte offset in `label`
    std::size_t mnemonicSize = 0; // its length in bytes
};

MenuText ParseMenuText(std::string_view text);

// The upper case of a letter of ASCII, Latin-1, Latin Extended-A or
// Cyrillic, the scripts the system font draws; anything else as it is. For
// matching mnemonics, as a menu does whatever the Shift key's state.
char32_t UpperCaseLetter(char32_t code);

} // namespace platform
