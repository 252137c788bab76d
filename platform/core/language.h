// Where the program's message catalogs are, and the platform's own domain.
#pragma once

#include <string>

#include "platform/api/language_api.h"

namespace platform {

// The text domain of the platform's system strings: the window menu's
// items and the message box's button.
constexpr const char* kPlatformTextDomain = "kelvaro-platform";

// The platform's `english` system string in the user's language.
inline const char* SystemText(const char* english) { return TranslateText(kPlatformTextDomain, english); }

// A folder named "locale" beside the running binary, where the build puts
// the catalogs it makes, when there is one; otherwise share/locale beside
// the binary's bin, as installed under any prefix; otherwise the installed
// share/locale the build was configured for. A desktop starts with this
// one as its localeDirectory(), which UseUserLocale and BindTextDomain use.
std::string LocaleDirectory();

} // namespace platform
