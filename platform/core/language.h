// Where the program's message catalogs are, and the platform's own domain.
#pragma once

#include <string>

#include <locale.h>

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

// The user's language for the platform's and the framework's catalogs. The
// process's own locale stays the program's business (it starts in "C", as a
// C program's does, until the program itself calls setlocale): catalogs are
// looked up under a locale of their own, made from the environment at the
// first string translated after `reset`, so a run that translates nothing
// never loads one.
class MessageLocale {
public:
    MessageLocale() = default;
    ~MessageLocale();
    MessageLocale(const MessageLocale&) = delete;
    MessageLocale& operator=(const MessageLocale&) = delete;

    // Takes the environment's language again at the next translation.
    void reset();
    // `english` from `domain`'s catalog in the user's language.
    const char* translate(const char* domain, const char* english);

private:
    void release();

    bool pending_ = false;
    locale_t locale_ = nullptr;
};

} // namespace platform
