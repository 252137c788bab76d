// Where the program's message catalogs are, and the platform's own domain.
#pragma once

#include <string>

#include "platform/api/language_api.h"

namespace platform {

// The text domain of the platform's system strings: the window menu's
// items, the message box's button and default caption.
constexpr const char* kPlatformTextDomain = "kelvaro-platform";

// UseUserLocale and BindTextDomain take the desktop's locale directory,
// which starts as this one.

// The platform's `english` system string in the user's language.
inline const char* SystemText(const char* english) { return TranslateText(kPlatformTextDomain, english); }

// A folder named "locale" beside the running binary, where the build puts
// the catalogs it makes, when there is one; otherwise share/locale beside
// the binary's bin, as installed under any prefix; otherwise the installed
// share/locale the build was configured for.
std::string LocaleDirectory();

} // namespace platform
