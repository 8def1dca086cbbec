#include "core/text.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));                    // surrogate
    EXPECT_TRUE(is_valid_utf8("caf\xC3\xA9"));
}

TEST(Text, Latin1BecomesUtf8) {
    EXPECT_EQ(latin1_to_utf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(ascii_lower("SAVE12.INI"), "save12.ini");
}

}  // namespace
}  // namespace qm
