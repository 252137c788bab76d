// The framework's own strings, in the user's language: its text domain's
// catalog, in UTF-8, as the framework's language resources are on the
// original platform.
#pragma once

#include <string>

constexpr const char* kFrameworkTextDomain = "kelvaro-framework";

// Makes the framework's catalog come from the program's locale directory.
// The framework's WinMain calls it before the program starts.
void AfxBindTextDomain();

// The framework's `english` string in the user's language, in UTF-8.
const char* AfxFrameworkText(const char* english);

// UTF-8 text as the wide string the platform's W functions take.
std::wstring AfxWideFromUtf8(const char* text);
// Text in the program's code page as a wide string.
std::wstring AfxWideFromAnsi(const char* text);
