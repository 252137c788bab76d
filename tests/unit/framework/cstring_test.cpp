// CString: the 8-bit string the program keeps its blink state in.
#include <gtest/gtest.h>

#include "framework/cstring.h"

namespace {

TEST(CStringTest, ValueSemanticsAndExactComparison)
{
    CString greeting = "Hello World";
    CString copy = greeting;
    copy = "changed";
    EXPECT_TRUE(greeting == "Hello World");
    EXPECT_FALSE(greeting == "hello world");  // case counts
    EXPECT_FALSE(greeting == "Hello World ");  // and length
    EXPECT_TRUE(copy != greeting);
    EXPECT_EQ(greeting.GetLength(), 11);
    EXPECT_EQ(greeting.Compare("Hello World"), 0);
    EXPECT_EQ(greeting.CompareNoCase("HELLO WORLD"), 0);
}

TEST(CStringTest, ConstructionForms)
{
    const CString blank(' ', 21);
    EXPECT_EQ(blank.GetLength(), 21);
    EXPECT_TRUE(blank == "                     ");
    EXPECT_TRUE(CString(nullptr).IsEmpty());
    EXPECT_EQ(CString("abcdef", 3).GetLength(), 3);
    EXPECT_TRUE(CString('x', -4).IsEmpty());
    // Embedded bytes outside ASCII are kept as they are.
    const CString latin("caf\xE9");
    EXPECT_EQ(latin.GetLength(), 4);
    EXPECT_EQ(static_cast<unsigned char>(latin.GetAt(3)), 0xE9);
}

TEST(CStringTest, FormatAndConcatenation)
{
    CString s;
    s.Format("%s %d", "tick", 42);
    EXPECT_TRUE(s == "tick 42");
    s.Format("%0300d", 7);  // longer than any fixed buffer would hold
    EXPECT_EQ(s.GetLength(), 300);
    CString joined = CString("Hello") + " " + CString("World");
    EXPECT_TRUE(joined == "Hello World");
    joined += '!';
    EXPECT_STREQ(static_cast<LPCTSTR>(joined), "Hello World!");
}

} // namespace
