/*
 * Checks the conversion of UTF-16 text to UTF-8 byte by byte: an unpaired surrogate empties the
 * whole string instead of being replaced.
 */
#include "host_text.h"

#include <gtest/gtest.h>

TEST(HostText, ConvertsUtf16ToUtf8AndEmptiesInvalidText)
{
    struct Case {
        std::u16string in;
        std::string out;
    };
    // The split literal in the accented case is needed: a hex escape takes in every hex digit
    // after it, so the "d" of "dio" would join \xBA.
    const Case cases[] = {
        {u"", ""},
        {u"cena.qbr", "cena.qbr"},
        {u"C:\\Cenas\\Estúdio ção.qbr", "C:\\Cenas\\Est\xC3\xBA"
                                        "dio \xC3\xA7\xC3\xA3o.qbr"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F3AC.qbr", "\xF0\x9F\x8E\xAC.qbr"},          // surrogate pair
        {std::u16string(u"a") + char16_t(0xD83C), ""},        // high surrogate at the end
        {std::u16string(1, char16_t(0xDC00)) + u"b", ""},     // lone low surrogate
        {std::u16string(u"x") + char16_t(0xD83C) + u"y", ""}, // high surrogate without its pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosttext::utf16ToUtf8(c.in), c.out);
}

TEST(HostText, DropsTheProgramNameAndKeepsArgumentOrder)
{
    // The lone surrogate becomes an empty argument rather than vanishing, so "a.qbr" keeps its
    // place.
    const std::vector<std::u16string> argv = {u"C:\\Quellbrix.exe", u"--verbose",
                                              std::u16string(1, char16_t(0xD800)), u"a.qbr"};
    const std::vector<std::string> expected = {"--verbose", "", "a.qbr"};
    EXPECT_EQ(hosttext::argumentsToUtf8(argv), expected);
    EXPECT_TRUE(hosttext::argumentsToUtf8({u"only-the-program"}).empty());
    // With no program name to drop, the result is empty too.
    EXPECT_TRUE(hosttext::argumentsToUtf8({}).empty());
}
