/*
 * Checks how text is broken into lines, aligned in a box and mapped to caret positions, plus the
 * built-in font and the UTF-8 helpers. The fixture's tests pass one atlas and one TextLayout
 * through LayoutText, which refills the layout on each call, so results must be read before the
 * next call. Expected widths come from the font's own metrics, so the tables don't hard-code glyph
 * sizes.
 */
#include <gtest/gtest.h>

#include "engine/widgets/Font.h"
#include "engine/widgets/TextLayout.h"
#include "engine/widgets/Utf8.h"

namespace engine {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    FontAtlas& atlas = Font::Default()->Atlas(20);
    TextLayout layout;

    float Width(std::string_view s) {
        LayoutText(s, atlas, {TextAnchor::UpperLeft, false, 1.0f, 1.0f}, {10000, 100}, layout);
        return layout.lines[0].width;
    }
};

TEST_F(TextLayoutTest, LoadsTheDejaVuFont) {
    EXPECT_FALSE(Font::Default()->isBuiltIn());
    EXPECT_GT(atlas.lineHeight(), 20.0f);
    EXPECT_TRUE(atlas.Get('A').visible);
    EXPECT_FALSE(atlas.Get(' ').visible);
    EXPECT_GT(atlas.Get(' ').advance, 0.0f);
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndCountsLines) {
    const float word = Width("word");
    const float space = atlas.Get(' ').advance;
    struct Case {
        const char* text;
        float boxWidth;
        bool wrap;
        int lines;
    };
    const std::vector<Case> cases = {
        {"", 100, true, 1},
        {"word", 100, true, 1},
        {"word word word", word * 2 + space + 1, true, 2},
        {"word word word", word + 1, true, 3},
        {"word word word", word + 1, false, 1},
        {"one\ntwo\n\nfour", 1000, true, 4},
        {"trailing newline\n", 1000, true, 2},
        // A word longer than the box breaks inside it rather than overflowing.
        {"wordwordword", word + 1, true, 3},
    };
    for (const Case& c : cases) {
        LayoutText(c.text, atlas, {TextAnchor::UpperLeft, c.wrap, 1.0f, 1.0f}, {c.boxWidth, 200},
                   layout);
        EXPECT_EQ(layout.lineCount(), c.lines) << '"' << c.text << "\" in " << c.boxWidth;
        if (c.wrap) {
            for (const TextLine& l : layout.lines) {
                EXPECT_LE(l.width, c.boxWidth + 0.01f) << c.text;
            }
        }
    }
}

TEST_F(TextLayoutTest, AlignsLinesHorizontallyAndVertically) {
    const Vector2 box{400, 200};
    const float w = Width("Hello");
    struct Case {
        TextAnchor anchor;
        float x;
        float centreY;
    };
    const float lh = atlas.lineHeight();
    // y grows upwards from the bottom of the box, so an upper line of height lh in a box 200 high
    // has its centre at 200 - lh / 2 and a lower one at lh / 2.
    const std::vector<Case> cases = {
        {TextAnchor::UpperLeft, 0, 200 - lh / 2},
        {TextAnchor::UpperRight, 400 - w, 200 - lh / 2},
        {TextAnchor::MiddleCenter, (400 - w) / 2, 100},
        {TextAnchor::LowerLeft, 0, lh / 2},
        {TextAnchor::LowerCenter, (400 - w) / 2, lh / 2},
    };
    for (const Case& c : cases) {
        LayoutText("Hello", atlas, {c.anchor, true, 1.0f, 1.0f}, box, layout);
        ASSERT_EQ(layout.lineCount(), 1);
        EXPECT_NEAR(layout.lines[0].x, c.x, 1.0f) << static_cast<int>(c.anchor);
        EXPECT_NEAR((layout.lines[0].top + layout.lines[0].bottom) / 2, c.centreY, 0.01f)
            << static_cast<int>(c.anchor);
        // Glyphs sit inside their line.
        for (const TextGlyphQuad& g : layout.glyphs) {
            // The slack of 2 sideways and 1 vertically lets glyph quads reach slightly past the
            // line's bounds.
            EXPECT_GE(g.rect.xMin(), layout.lines[0].x - 2);
            EXPECT_LE(g.rect.yMax(), layout.lines[0].top + 1);
            EXPECT_GE(g.rect.yMin(), layout.lines[0].bottom - 1);
        }
    }
}

TEST_F(TextLayoutTest, LaysOutMultiByteTextOneEntryPerCodePoint) {
    const std::string text = "Ä€日🙂";  // 2, 3, 3 and 4 bytes
    LayoutText(text, atlas, {}, {1000, 100}, layout);
    ASSERT_EQ(layout.chars.size(), 4u);
    // Offsets are running sums of the encoded lengths: 2, then 2 + 3 = 5, then 5 + 3 = 8.
    EXPECT_EQ(layout.chars[1].byte, 2u);
    EXPECT_EQ(layout.chars[2].byte, 5u);
    EXPECT_EQ(layout.chars[3].byte, 8u);
    for (std::size_t i = 1; i < layout.chars.size(); ++i) {
        EXPECT_GT(layout.chars[i].x, layout.chars[i - 1].x);
    }
    // Malformed bytes still lay out, as replacement characters.
    LayoutText("a\xff\xc3", atlas, {}, {1000, 100}, layout);
    EXPECT_EQ(layout.chars.size(), 3u);
}

TEST_F(TextLayoutTest, MapsPointsToCaretPositions) {
    LayoutText("abc def", atlas, {TextAnchor::UpperLeft, true, 1.0f, 1.0f}, {1000, 100}, layout);
    const float y = layout.lines[0].baseline + 2;
    // Points beyond either end clamp to 0 and to 7, the position after the last character; a nudge
    // of 0.1 past caret 3 still answers 3.
    EXPECT_EQ(layout.CharIndexAt({-5, y}), 0u);
    EXPECT_EQ(layout.CharIndexAt({layout.CaretX(3) + 0.1f, y}), 3u);
    EXPECT_EQ(layout.CharIndexAt({5000, y}), 7u);
    EXPECT_FLOAT_EQ(layout.CaretX(7), layout.chars[6].x + layout.chars[6].advance);
}

TEST(BuiltInFont, StandsInForAMissingFontFile) {
    auto font = Font::Load("/nonexistent/font.ttf");
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->isBuiltIn());
    FontAtlas& a = font->Atlas(18);
    EXPECT_TRUE(a.Get('A').visible);
    EXPECT_TRUE(a.Get('a').visible);
    EXPECT_TRUE(a.Get(U'日').visible);  // drawn as '?'
    TextLayout l;
    LayoutText("Hi there", a, {}, {1000, 100}, l);
    // Eight characters give 7 quads, because the space draws none.
    EXPECT_EQ(l.glyphs.size(), 7u);
}

TEST(Utf8, DecodesEncodesAndTruncatesAtCodePointBoundaries) {
    const std::string s = "aÄ€🙂";
    EXPECT_EQ(utf8::Length(s), 4u);
    EXPECT_EQ(utf8::OffsetOf(s, 2), 3u);
    EXPECT_EQ(utf8::Prefix(s, 3), "aÄ€");
    EXPECT_EQ(utf8::Prefix(s, 10), s);
    std::string out;
    utf8::Append(out, U'🙂');
    EXPECT_EQ(out, "🙂");
    struct Bad {
        std::string in;
        std::size_t length;
    };
    // Each byte of a broken sequence counts as one code point: the cut-off four-byte form gives 3,
    // and "ok" plus two bytes of an unfinished character gives 4. Overlong and surrogate encodings
    // are counted the same way.
    for (const Bad& b : std::vector<Bad>{{"\xf0\x9f\x99", 3},
                                         {"\xc0\x80", 2},
                                         {"\xed\xa0\x80", 3},
                                         {"\x80", 1},
                                         {"ok\xe2\x82", 4}}) {
        EXPECT_EQ(utf8::Length(b.in), b.length) << b.in.size();
        const std::string clean = utf8::Sanitize(b.in);
        std::size_t i = 0;
        // Ends only if Next moves i forward on whatever Sanitize returned; a decoder that stood
        // still would hang here.
        while (i < clean.size()) {
            utf8::Next(clean, i);
        }
        // Sanitizing a second time must change nothing.
        EXPECT_EQ(utf8::Sanitize(clean), clean);
    }
}

}  // namespace
}  // namespace engine
