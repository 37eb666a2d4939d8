/*
 * Checks that toValidUtf8 puts one replacement character in place of each byte of an invalid
 * sequence, and that isValidUtf8 agrees with it.
 */
#include <gtest/gtest.h>

#include "engine/core/Utf8.h"

using namespace engine::core;

TEST(Utf8Test, InvalidSequencesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    };
    // In the last case E2 82 lacks its third byte: two replacements, and the "x" after them
    // survives.
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},  // 2, 3, 4 bytes
        {"a\xFF" "b", "a" + r + "b"},
        {"\xC3", r},                           // cut short
        {"\xC0\xAF", r + r},                   // overlong
        {"\xED\xA0\x80", r + r + r},           // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},   // beyond U+10FFFF
        {"\xE2\x82" "x", r + r + "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toValidUtf8(c.in), c.out) << c.in;
        // Text counts as valid exactly when the conversion leaves it unchanged.
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out) << c.in;
        EXPECT_TRUE(isValidUtf8(toValidUtf8(c.in)));
    }
}
