#include "framework/afx_strings.h"

#include <cstddef>
#include <string_view>

#include "platform/api/language_api.h"
#include "platform/api/utf8.h"

void AfxBindTextDomain() { platform::BindTextDomain(kFrameworkTextDomain); }

const char* AfxFrameworkText(const char* english) { return platform::TranslateText(kFrameworkTextDomain, english); }

std::wstring AfxWideFromUtf8(const char* text)
{
    std::wstring wide;
    const std::string_view bytes = text != nullptr ? text : "";
    for (std::size_t at = 0; at < bytes.size();)
        wide.push_back(static_cast<wchar_t>(platform::NextCodePoint(bytes, at)));
    return wide;
}

std::wstring AfxWideFromAnsi(const char* text)
{
    // The program's code page is ISO 8859-1, whose bytes are the first 256
    // code points.
    std::wstring wide;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return wide;
}
