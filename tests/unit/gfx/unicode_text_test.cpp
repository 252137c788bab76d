// UTF-8, the encoding of the platform's own strings: how it is read, what
// the system font draws of it, and the menu-resource form of an item's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/api/utf8.h"
#include "platform/chrome/menu_text.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"
#include "same_pixels.h"

using platform::Bitmap;
using platform::BitmapFont;
using platform::Pixel;
using testing_support::SamePixels;

namespace {

constexpr Pixel kPaper = 0xFFFFFF;
constexpr Pixel kInk = 0x000000;

std::vector<char32_t> Decode(std::string_view text)
{
    std::vector<char32_t> out;
    for (std::size_t at = 0; at < text.size();)
        out.push_back(platform::NextCodePoint(text, at));
    return out;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::vector<char32_t> expected;
};

constexpr char32_t kBad = platform::kReplacementCharacter;

const DecodeCase kDecodeCases[] = {
    {"Ascii", "Ok", {U'O', U'k'}},
    {"TwoBytes", "\xC3\xA9\xC3\x9F", {U'é', U'ß'}},
    {"Cyrillic", "\xD0\x96\xD1\x8F", {U'Ж', U'я'}},
    {"ThreeBytes", "\xE2\x82\xAC", {U'€'}},
    {"FourBytes", "\xF0\x9F\x98\x80", {0x1F600}},
    // Each bad byte is one replacement, and what follows is read afresh.
    {"StrayContinuation", "\x80" "a", {kBad, U'a'}},
    {"TruncatedAtTheEnd", "a\xD0", {U'a', kBad}},
    {"TruncatedBeforeAscii", "\xE2\x82" "a", {kBad, kBad, U'a'}},
    {"Overlong", "\xC0\xAF", {kBad, kBad}},
    {"OverlongThreeBytes", "\xE0\x80\xAF", {kBad, kBad, kBad}},
    {"Surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
    {"AboveUnicode", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
    {"NeverALead", "\xFF" "b", {kBad, U'b'}},
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, GivesTheCodePointsOrOneReplacementPerBadByte)
{
    EXPECT_EQ(Decode(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Utf8, Utf8Decoding, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

Bitmap RenderedUtf8(const std::string& text)
{
    const BitmapFont& f = platform::SystemFont();
    Bitmap b(f.textWidthUtf8(text) + 4, f.height(), kPaper);
    f.drawTextUtf8(b, 2, 0, text, kInk, std::nullopt, b.bounds());
    return b;
}

Bitmap RenderedBytes(const std::string& text)
{
    const BitmapFont& f = platform::SystemFont();
    Bitmap b(f.textWidth(text) + 4, f.height(), kPaper);
    f.drawText(b, 2, 0, text, kInk, std::nullopt, b.bounds());
    return b;
}

// The lowest inked row, counted from the cell's top.
int LowestInk(const Bitmap& b)
{
    int lowest = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.at(x, y) == kInk)
                lowest = y;
    return lowest;
}

TEST(SystemFontUnicode, AsciiDrawsAsTheBytesDo)
{
    for (const char* text : {"Hello World", "Alt+F4", "&Size"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SamePixels(RenderedUtf8(text), RenderedBytes(text)));
    }
}

// Latin-1's letters, Latin Extended-A and the Cyrillic of Russian,
// Ukrainian, Belarusian, Serbian and Macedonian: each its own glyph, inside
// its cell, and not the replacement.
TEST(SystemFontUnicode, EveryLetterOfTheCoveredScriptsHasItsOwnGlyphInsideItsCell)
{
    const BitmapFont& f = platform::SystemFont();
    std::vector<char32_t> letters;
    for (char32_t c = 0xC0; c <= 0xFF; ++c)
        letters.push_back(c);
    for (char32_t c = 0x100; c <= 0x17E; ++c)
        letters.push_back(c);
    for (char32_t c = 0x401; c <= 0x45F; ++c) {
        if (c != 0x40D && c != 0x450 && c != 0x45D)  // accented forms not in the source font
            letters.push_back(c);
    }
    letters.push_back(0x490);
    letters.push_back(0x491);
    const platform::Glyph& replacement = f.glyphFor(kBad);
    for (char32_t c : letters) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        ASSERT_TRUE(f.hasGlyphFor(c));
        const platform::Glyph& g = f.glyphFor(c);
        EXPECT_NE(&g, &replacement);
        EXPECT_GT(g.width, 0);
        EXPECT_GE(g.top, 0);
        EXPECT_LE(g.top + g.height, f.height());
        EXPECT_GE(g.left, 0);
        EXPECT_LE(g.left + g.width, g.advance);
    }
}

TEST(SystemFontUnicode, CyrillicSitsOnTheSameBaselineAndDescendsWhereItShould)
{
    const BitmapFont& f = platform::SystemFont();
    const int baseline = LowestInk(RenderedBytes("H"));
    ASSERT_EQ(baseline, f.ascent() - 1);
    for (const char* text : {"\xD0\x9D" /* Н */, "\xD0\xBE" /* о */, "\xD0\xAF" /* Я */}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LowestInk(RenderedUtf8(text)), baseline);
    }
    EXPECT_GT(LowestInk(RenderedUtf8("\xD0\xB4" /* д */)), baseline);
    EXPECT_GT(LowestInk(RenderedUtf8("\xD1\x83" /* у */)), baseline);
}

TEST(SystemFontUnicode, WhatTheFontLacksAndBadBytesShowTheReplacementBox)
{
    const BitmapFont& f = platform::SystemFont();
    const Bitmap box = RenderedBytes("\x7F");
    for (const char* text : {"\xE2\x82\xAC" /* € */, "\xE4\xB8\xAD" /* 中 */, "\x80", "\xC3"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(SamePixels(RenderedUtf8(text), box));
    }
    // Bytes keep their meaning: TextOutA's byte 0xE9 is still no letter,
    // while U+00E9 is one.
    EXPECT_FALSE(f.hasGlyph(0xE9));
    EXPECT_TRUE(f.hasGlyphFor(U'é'));
    EXPECT_EQ(f.textWidthUtf8("a\xC3\xA9"), f.charWidth('a') + f.glyphFor(U'é').advance);
}

// ---------------------------------------------------------------------------
// An item's text as menu resources write it.

struct MenuTextCase {
    const char* text;
    const char* label;
    char32_t mnemonic;
    std::size_t mnemonicAt;
    std::size_t mnemonicSize;
    const char* accelerator;
};

const MenuTextCase kMenuTexts[] = {
    {"&Close\tAlt+F4", "Close", U'C', 0, 1, "Alt+F4"},
    {"Mi&nimize", "Minimize", U'n', 2, 1, ""},
    {"\xD0\xA0&\xD0\xB0\xD0\xB7\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD1\x83\xD1\x82\xD1\x8C",
     "\xD0\xA0\xD0\xB0\xD0\xB7\xD0\xB2\xD0\xB5\xD1\x80\xD0\xBD\xD1\x83\xD1\x82\xD1\x8C", U'а', 2, 2, ""},
    {"&\xC3\x85terst\xC3\xA4ll", "\xC3\x85terst\xC3\xA4ll", U'Å', 0, 2, ""},
    {"Save && &Quit", "Save & Quit", U'Q', 7, 1, ""},
    {"Only the &first &counts", "Only the first counts", U'f', 9, 1, ""},
    {"No letter", "No letter", 0, 0, 0, ""},
    {"Trailing&", "Trailing", 0, 0, 0, ""},
};

TEST(MenuText, SplitsLabelMnemonicAndShortcut)
{
    for (const MenuTextCase& c : kMenuTexts) {
        SCOPED_TRACE(c.text);
        const platform::MenuText t = platform::ParseMenuText(c.text);
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(t.mnemonic, c.mnemonic);
        if (c.mnemonic != 0) {
            EXPECT_EQ(t.mnemonicAt, c.mnemonicAt);
            EXPECT_EQ(t.mnemonicSize, c.mnemonicSize);
        }
        EXPECT_EQ(t.accelerator, c.accelerator);
    }
}

TEST(MenuText, UpperCaseOfTheCoveredScripts)
{
    const std::pair<char32_t, char32_t> cases[] = {
        {U'a', U'A'}, {U'Z', U'Z'}, {U'é', U'É'}, {U'ÿ', U'Ÿ'}, {U'÷', U'÷'},  {U'ą', U'Ą'}, {U'Ł', U'Ł'},
        {U'ł', U'Ł'}, {U'ž', U'Ž'}, {U'ı', U'ı'}, {U'я', U'Я'}, {U'ё', U'Ё'}, {U'ґ', U'Ґ'}, {U'1', U'1'},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(static_cast<unsigned>(in));
        EXPECT_EQ(platform::UpperCaseLetter(in), out);
    }
}

} // namespace
