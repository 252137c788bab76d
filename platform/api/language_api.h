// The user's language: the platform's and the framework's own strings come
// from gettext message catalogs, in UTF-8, in the language the user's
// locale names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG). The program's own
// strings are its business and stay as they are.
#pragma once

namespace platform {

// Takes the user's language from the environment for the platform's and
// the framework's strings, from the first one translated after it. The
// process entry calls it once; the process's own C locale is left as the
// program sets it.
void UseUserLocale();

// Makes `domain`'s catalogs come from the program's locale directory, in
// UTF-8. Binding a domain again does no harm.
void BindTextDomain(const char* domain);

// `english` in the user's language from `domain`'s catalog, in UTF-8;
// `english` itself where the catalog has no translation. The result lives
// as long as the process.
const char* TranslateText(const char* domain, const char* english);

} // namespace platform
