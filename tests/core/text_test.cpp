/*
 * Checks the text helpers by pairing each input with the exact output expected: white-space
 * trimming, lossy conversion of UTF-8 and UTF-16 to UTF-8, the ASCII digit test, Latin-1 to UTF-8
 * and ASCII lower-casing.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space("  +250 \t"), "+250");
    EXPECT_EQ(trim_white_space("\xC2\xA0x\xE3\x80\x80"), "x");  // NBSP, ideographic space
    EXPECT_EQ(trim_white_space("a b"), "a b");
    EXPECT_EQ(trim_white_space(" \n "), "");
    EXPECT_EQ(trim_white_space("\xFF "), "\xFF");  // invalid bytes are kept
}

TEST(Text, Utf8LossyReplacesInvalidSequences) {
    EXPECT_EQ(utf8_lossy("ok \xE2\x86\x92"), "ok \xE2\x86\x92");
    EXPECT_EQ(utf8_lossy("a\xFF"
                         "b"),
              "a\xEF\xBF\xBD"
              "b");
    // Each byte of the overlong pair gets its own replacement character, so two bytes in give two
    // replacements out rather than one for the pair.
    EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));                    // surrogate
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
}

TEST(Text, Utf16LossyPairsSurrogatesAndReplacesLoneOnes) {
    struct Case {
        std::wstring utf16;
        const char* utf8;
    };
    const Case cases[] = {
        {L"", ""},
        {L"Save1.ini", "Save1.ini"},
        {{0x03A9, 0x2192}, "\xCE\xA9\xE2\x86\x92"},  // Ω→
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},      // a pair: U+1F600
        {{0xD83D, 'a'},
         "\xEF\xBF\xBD"
         "a"},                                           // a high one alone
        {{'a', 0xDE00}, "a\xEF\xBF\xBD"},                // a low one alone
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // the wrong order
        {{0xD83D}, "\xEF\xBF\xBD"},                      // cut off at the end
        {{0xFFFD, 0xFFFF}, "\xEF\xBF\xBD\xEF\xBF\xBF"},
    };
    // Streaming the expected UTF-8 after the check names the failing case, since the array carries
    // no case names.
    for (const Case& c : cases) EXPECT_EQ(utf16_lossy(c.utf16), c.utf8) << c.utf8;
}

TEST(Text, AsciiDigitsAreOneOrMoreOfZeroToNine) {
    // The digit test looks only at the characters, so a digit string too large for 64 bits still
    // passes.
    for (const char* yes : {"0", "007", "18446744073709551616"}) {
        EXPECT_TRUE(is_ascii_digits(yes)) << yes;
    }
    // The slash and the colon sit just below 0 and just above 9 in ASCII, so they check both ends
    // of the range.
    for (const char* no : {"", " 1", "1 ", "+1", "-1", "1.5", "1e3", "0x1", "/", ":",
                           "\xD9\xA3"}) {  // ARABIC-INDIC DIGIT THREE
        EXPECT_FALSE(is_ascii_digits(no)) << no;
    }
}

TEST(Text, Latin1BecomesUtf8) {
    EXPECT_EQ(latin1_to_utf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(ascii_lower("SAVE12.INI"), "save12.ini");
}

}  // namespace
}  // namespace qm
