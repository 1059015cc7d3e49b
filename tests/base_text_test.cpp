/*
 * Checks trimming, cutting, counting and lower-casing of UTF-8 text, with broken bytes among the
 * input. The white space tests share one table of code points, which utf8() encodes where a string
 * is needed. Across the tests a valid sequence counts as one character and a byte that belongs to
 * none counts as one by itself, so malformed text is kept rather than dropped.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace tumbleby;

namespace {

// Encodes one code point by its size: U+00A0 becomes C2 A0, and U+3000 becomes E3 80 80. It checks
// neither surrogates nor the upper limit, so the caller must pass a valid scalar value.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

constexpr char32_t kWhiteSpace[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                                    0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

}  // namespace

TEST(Text, WhiteSpaceIsExactlyTheUnicodeProperty) {
    size_t white = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters on their own and have no UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (is_unicode_white_space(c)) ++white;
    }
    // An equal count, together with a hit for each table entry below, shows that nothing outside
    // the table is accepted. This holds as long as the table has no duplicates.
    EXPECT_EQ(white, std::size(kWhiteSpace));
    for (const char32_t c : kWhiteSpace) EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<uint32_t>(c);
}

TEST(Text, TrimRemovesEveryWhiteSpaceCharacterAtBothEnds) {
    for (const char32_t c : kWhiteSpace) {
        const std::string w = utf8(c);
        // Two in front show that trimming repeats, and the one in the middle must stay.
        EXPECT_EQ(trim_white_space(w + w + "pal " + w + " name" + w), "pal " + w + " name") << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(Text, TrimKeepsEverythingElse) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Literals such as "\x8B" "a" are split because a hex escape would otherwise take the letter
    // as another digit. A lone A0 is only the second byte of U+00A0, and E3 80 only the start of
    // U+3000, so both stay.
    const Case cases[] = {
        {"", ""},
        {" \t\n ", ""},
        {"\xE3\x80\x80", ""},
        {"plain", "plain"},
        // Zero-width space, word joiner and the byte-order mark are not white space.
        {"\xE2\x80\x8B" "a" "\xE2\x80\x8B", "\xE2\x80\x8B" "a" "\xE2\x80\x8B"},
        {"\xE2\x81\xA0" "a", "\xE2\x81\xA0" "a"},
        {"\xEF\xBB\xBF" "a ", "\xEF\xBB\xBF" "a"},
        {" g\xC3\xBC" "nayd\xC4\xB1n \xF0\x9F\x90\xB1 ", "g\xC3\xBC" "nayd\xC4\xB1n \xF0\x9F\x90\xB1"},
        // Broken bytes are not white space, even when they resemble the end of one.
        {" \xFF ", "\xFF"},
        {" \xA0", "\xA0"},
        {"\xC2 ", "\xC2"},
        {"a\xE3\x80", "a\xE3\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.input), c.expected) << c.input;
}

TEST(Text, CutNeverSplitsACharacter) {
    struct Case {
        std::string input;
        size_t max;
        std::string expected;
        size_t count;
    };
    const std::string cat = "\xF0\x9F\x90\xB1";
    // The limit counts characters, not bytes: with a limit of 1 the cat keeps all four of its
    // bytes. FF and FE are no valid sequence, so each uses up one of the three places and only "a"
    // still fits.
    const Case cases[] = {
        {"", 3, "", 0},
        {"hello", 0, "", 5},
        {"hello", 3, "hel", 5},
        {"hello", 80, "hello", 5},
        {"\xC3\xA7" "ay", 1, "\xC3\xA7", 3},
        {"\xC3\xA7" "ay", 2, "\xC3\xA7" "a", 3},
        {cat + cat + "x", 1, cat, 3},
        {cat + cat + "x", 2, cat + cat, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 1, "\xE2\x82\xAC", 2},
        // A combining mark is its own scalar value.
        {"e\xCC\x81" "!", 1, "e", 3},
        {"\xFF\xFE" "ab", 3, "\xFF\xFE" "a", 4},
        {"a\xE2\x82", 2, "a\xE2", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cut_to_chars(c.input, c.max), c.expected) << c.input << " / " << c.max;
        EXPECT_EQ(count_chars(c.input), c.count) << c.input;
    }
}

TEST(Text, AsciiLowerLeavesOtherBytesAlone) {
    EXPECT_EQ(ascii_lower("TUMBLEBY://Add/Slug-9"), "tumbleby://add/slug-9");
    // The bytes of the two non-ASCII capitals stay as they are, although both letters have
    // lower-case forms.
    EXPECT_EQ(ascii_lower("\xC3\x87" "ay \xC4\xB0STANBUL"), "\xC3\x87" "ay \xC4\xB0stanbul");
    // These four are the direct neighbours of A to Z and a to z, so a range that is one too wide
    // shows here.
    EXPECT_EQ(ascii_lower("@[`{"), "@[`{");
    EXPECT_EQ(ascii_lower(""), "");
}

TEST(Text, SequenceLengthRejectsMalformedUtf8) {
    struct Case {
        std::string input;
        size_t length;
    };
    // Length 0 means that no valid sequence starts at the offset. F4 8F BF BF is U+10FFFF, the
    // last code point, and the row after it is one past. In E2 28 A1 the second byte is not a
    // continuation byte.
    const Case cases[] = {
        {"a", 1},
        {"\xC3\xA7", 2},
        {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x90\xB1", 4},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
        {"\xC0\xAF", 0},          // overlong
        {"\xE0\x80\xAF", 0},      // overlong
        {"\xED\xA0\x80", 0},      // surrogate
        {"\x80", 0},
        {"\xE2\x82", 0},
        {"\xE2\x28\xA1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_sequence_length(c.input, 0), c.length) << c.input;
}
