#include "platform/text/quoted_value.h"

namespace platform {

namespace {

std::string Escaped(unsigned char byte)
{
    switch (byte) {
    case '\\':
        return "\\\\";
    case '"':
        return "\\\"";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    default:
        break;
    }
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, static_cast<char>(byte));
    constexpr char kDigits[] = "0123456789abcdef";
    return std::string{'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
}

} // namespace

std::string QuotedValue(std::string_view value)
{
    std::string shown;
    std::size_t taken = 0;
    for (; taken < value.size(); ++taken) {
        const std::string piece = Escaped(static_cast<unsigned char>(value[taken]));
        if (shown.size() + piece.size() > kQuotedValueRoom)
            break;
        shown += piece;
    }
    if (taken == value.size())
        return '"' + shown + '"';
    return '"' + shown + "...\" (" + std::to_string(value.size()) + " bytes)";
}

} // namespace platform
