// Outside values in messages: quoted, escaped and shortened so that they stay
// on one short line and never reach the terminal as control bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/quoted_value.h"

namespace {

using platform::QuotedValue;

struct QuoteCase {
    std::string value;
    std::string quoted;
};

class QuotedValueTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedValueTest, QuotesAndEscapes)
{
    EXPECT_EQ(QuotedValue(GetParam().value), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Values, QuotedValueTest,
    ::testing::Values(QuoteCase{"", "\"\""}, QuoteCase{":0", "\":0\""}, QuoteCase{"SW_BOGUS", "\"SW_BOGUS\""},
                      QuoteCase{"a\"b\\c", "\"a\\\"b\\\\c\""}, QuoteCase{"one\ntwo", "\"one\\ntwo\""},
                      QuoteCase{"\r\t", "\"\\r\\t\""},
                      // An OSC title change and a colour change, as escape sequences.
                      QuoteCase{"\x1b]0;owned\x07", "\"\\x1b]0;owned\\x07\""},
                      QuoteCase{"\x1b[31mred", "\"\\x1b[31mred\""}, QuoteCase{std::string("a\0b", 3), "\"a\\x00b\""},
                      QuoteCase{"\x7f", "\"\\x7f\""},
                      // An 8-bit CSI, and UTF-8 for an e with an acute accent.
                      QuoteCase{"\x9b" "2J", "\"\\x9b2J\""}, QuoteCase{"caf\xc3\xa9", "\"caf\\xc3\\xa9\""}));

TEST(QuotedValueLength, AValueThatFitsIsShownWhole)
{
    const std::string fits(platform::kQuotedValueRoom, 'x');
    EXPECT_EQ(QuotedValue(fits), '"' + fits + '"');
}

TEST(QuotedValueLength, ALongValueIsCutAndItsLengthGiven)
{
    const std::string display(10240, 'd');
    const std::string quoted = QuotedValue(display);
    EXPECT_EQ(quoted, '"' + std::string(platform::kQuotedValueRoom, 'd') + "...\" (10240 bytes)");
}

TEST(QuotedValueLength, EscapesCountAgainstTheRoomAndAreNeverCutInHalf)
{
    std::string escapes;
    for (int i = 0; i < 16; ++i)
        escapes += "\\x1b";
    // Sixteen escapes of four characters fill the room exactly.
    EXPECT_EQ(QuotedValue(std::string(100, '\x1b')), '"' + escapes + "...\" (100 bytes)");
    // After one plain character only fifteen fit; the sixteenth is left out whole.
    EXPECT_EQ(QuotedValue("y" + std::string(100, '\x1b')), "\"y" + escapes.substr(4) + "...\" (101 bytes)");
}

} // namespace
