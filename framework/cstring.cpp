#include "framework/cstring.h"

#include <cstdarg>
#include <cstdio>
#include <strings.h>

int CString::CompareNoCase(LPCTSTR other) const { return strcasecmp(data_.c_str(), other ? other : ""); }

void CString::Format(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        data_.clear();
    } else {
        data_.assign(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(data_.data(), data_.size(), format, args);
        data_.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
}
