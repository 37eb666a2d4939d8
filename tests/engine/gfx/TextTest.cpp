/*
 * Tests turning strings into placed glyphs: loading a font, decoding UTF-8, measuring, aligning
 * and wrapping, and recovering when the glyph atlas fills up. The error and decoding tests need no
 * installed font. The others share a fixture that loads the default font into a 512 by 512 atlas
 * and lays text out into one reused glyph list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/gfx/FontCache.h"

using engine::gfx::FontCache;
using engine::gfx::HAlign;
using engine::gfx::PlacedGlyph;
using engine::gfx::TextureAtlas;
using engine::gfx::VAlign;

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests may assume a
        // loaded font.
        if (!std::filesystem::exists(FontCache::kDefaultFont)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
        std::string error;
        ASSERT_TRUE(fonts.load(FontCache::kDefaultFont, error)) << error;
    }
    // Must stay declared before the font cache, which is constructed from it: members are
    // initialised in declaration order.
    TextureAtlas atlas{512, 512};
    FontCache fonts{atlas};
    std::vector<PlacedGlyph> out;
};

}  // namespace

TEST(FontCacheErrors, AMissingOrBrokenFontIsReportedByName) {
    TextureAtlas atlas(64, 64);
    FontCache fonts(atlas);
    std::string error;
    EXPECT_FALSE(fonts.load("/nonexistent/font.ttf", error));
    EXPECT_EQ(error, "/nonexistent/font.ttf: cannot open the font");
    // The stream that writes this file sits in its own block, so the file is flushed and closed
    // before the font loader opens it.
    auto junk = std::filesystem::temp_directory_path() / "throng_not_a_font.ttf";
    { std::ofstream(junk) << "definitely not a font"; }
    EXPECT_FALSE(fonts.load(junk.string(), error));
    EXPECT_EQ(error, junk.string() + ": not a TrueType font");
    std::filesystem::remove(junk);
    EXPECT_FALSE(fonts.loaded());
    // Starts with one glyph so the check below proves that layout empties the list even when no
    // font is loaded.
    std::vector<PlacedGlyph> none{PlacedGlyph{}};
    fonts.layout("hello", 20, 100, 30, HAlign::Left, VAlign::Top, none);
    EXPECT_TRUE(none.empty());
}

TEST(FontCacheUtf8, DecodesAndReplacesBadBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expect;
    };
    // In the last case E2 announces three bytes but 28 is no continuation, so E2 alone becomes
    // U+FFFD, decoding resumes at 28 as '(' and the stray A1 gives a second U+FFFD.
    const Case cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},                       // é
        {"\xE2\x82\xAC", {0x20AC}},                 // €
        {"\xF0\x9F\x91\x91", {0x1F451}},            // crown emoji
        {"\xC3", {0xFFFD}},                         // cut short
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},    // bad continuation
    };
    std::vector<uint32_t> got;
    for (const Case& c : cases) {
        FontCache::decodeUtf8(c.text, got);
        EXPECT_EQ(got, c.expect) << c.text;
    }
}

TEST_F(TextTest, MeasuresAlignsAndWrapsAtWordBoundaries) {
    EXPECT_GT(fonts.measure("WWWW", 30), fonts.measure("iiii", 30));
    EXPECT_NEAR(fonts.measure("ab", 60), 2 * fonts.measure("ab", 30), 2.0f);

    const float width = 300, height = 200;
    fonts.layout("99", 40, width, height, HAlign::Right, VAlign::Bottom, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[1].x + out[1].glyph.advance, width, 0.5f);
    // Here y grows upwards and descent() is negative, hence the minus sign.
    EXPECT_NEAR(out[0].y, -fonts.descent(40), 0.5f);  // the baseline sits the descent above the bottom

    fonts.layout("99", 40, width, height, HAlign::Center, VAlign::Top, out);
    float w = fonts.measure("99", 40);
    EXPECT_NEAR(out[0].x, (width - w) * 0.5f, 0.5f);
    EXPECT_NEAR(out[0].y, height - fonts.ascent(40), 0.5f);

    // Words move to the next line as a whole; explicit breaks always break.
    float word = fonts.measure("crowd", 30);
    fonts.layout("crowd crowd crowd", 30, word * 2.2f, 400, HAlign::Left, VAlign::Top, out);
    // Three words of five letters: spaces produce no placed glyph, so indices 0, 5 and 10 are the
    // first letters of the words. A width of 2.2 words has room for two of them but not three.
    ASSERT_EQ(out.size(), 15u);
    EXPECT_FLOAT_EQ(out[0].y, out[5].y);
    EXPECT_LT(out[10].y, out[5].y);
    EXPECT_NEAR(out[10].x, out[0].x, 0.5f);
    fonts.layout("a\nb", 30, 0, 100, HAlign::Left, VAlign::Top, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0].y - out[1].y, fonts.lineHeight(30), 0.01f);
}

TEST_F(TextTest, AFullAtlasStartsTheGlyphsOverAndKeepsDrawing) {
    int before = fonts.generation();
    // Each size needs its own glyph images, so growing sizes fill the atlas. The loop stops at the
    // first restart, after at most 20 sizes (40 to 192).
    for (int size = 40; size < 200 && fonts.generation() == before; size += 8) {
        fonts.layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", size, 0, 0, HAlign::Left, VAlign::Top, out);
    }
    EXPECT_GT(fonts.generation(), before);
    // A glyph asked for after the restart must still get a real region in the atlas.
    auto g = fonts.glyph('Q', 48);
    EXPECT_TRUE(g.visible);
    EXPECT_GT(g.rect.width, 0);
}
