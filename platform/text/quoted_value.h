// Values from outside the process (the environment, other X clients) as a
// one-line message shows them: in double quotes, shortened, with control
// bytes escaped, so that a value can neither flood nor split the line, nor
// reach the terminal as an escape sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// At most this many characters of a value are shown, escapes included.
constexpr std::size_t kQuotedValueRoom = 64;

// "value", or "the start of the value..." (N bytes) when it is longer than
// the room. Printable ASCII stays as it is, but for \ and ", which are
// escaped; \n, \r and \t are written so; every other byte (control bytes,
// DEL, and bytes of 0x80 and above, since the terminal's encoding is not
// known and some take 0x80-0x9F as controls) as \xHH.
std::string QuotedValue(std::string_view value);

} // namespace platform
