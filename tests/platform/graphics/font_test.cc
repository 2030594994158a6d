/*
 * Checks the shared fonts with the faces installed on the machine: line heights, glyph coverage,
 * boldness and text widths. These tests reach the fonts through one helper and describe sizes with
 * another, so they depend on the installed faces. The UTF-8 decoding test at the end needs no font
 * at all.
 */
#include "platform/graphics/font.h"

#include <gtest/gtest.h>

#include <numeric>

namespace dorvesta {
namespace {

// Returns a reference, so it cannot carry on without fonts: it records the reason as a test
// failure, then aborts the whole test program.
Fonts& TheFonts() {
  Fonts* fonts = SharedFonts();
  EXPECT_NE(fonts, nullptr) << SharedFontsStatus().message();
  if (fonts == nullptr) std::abort();
  return *fonts;
}

// Sums the coverage, so a fully covered pixel adds 255 and a blank glyph gives 0.
int Ink(const GlyphImage& glyph) {
  return std::accumulate(glyph.coverage.begin(), glyph.coverage.end(), 0);
}

FontSpec Font(int height, bool bold = false) {
  FontSpec font;
  font.height = height;
  font.bold = bold;
  return font;
}

TEST(Fonts, LinesHaveWindowsHeightsForTheViewSizes) {
  struct Case {
    int height, ascent, descent;
  };
  // A Tahoma-metric face gives a Windows label of 11 pixels a 13-pixel line.
  const Case cases[] = {{8, 8, 2}, {9, 9, 2}, {11, 11, 2}, {15, 15, 3}, {40, 40, 8}};
  for (const Case& c : cases) {
    const LineMetrics metrics = TheFonts().Metrics(Font(c.height));
    EXPECT_EQ(metrics.ascent, c.ascent) << c.height;
    EXPECT_EQ(metrics.descent, c.descent) << c.height;
  }
}

TEST(Fonts, SmallSizesAreCrispAndLargeSizesSmooth) {
  Fonts& fonts = TheFonts();
  ASSERT_NE(fonts.regular_file().find("tahoma"), std::string::npos)
      << "the Tahoma-metric faces of fonts-wine are not installed";
  for (int height : {8, 9}) {
    const GlyphImage& glyph = fonts.Glyph(Font(height), U'a');
    // Without ink the loop below would pass on a blank or empty glyph.
    ASSERT_GT(Ink(glyph), 0);
    for (std::uint8_t value : glyph.coverage) {
      EXPECT_TRUE(value == 0 || value == 255) << "height " << height;
    }
  }
  const GlyphImage& large = fonts.Glyph(Font(40), U'O');
  EXPECT_TRUE(std::any_of(large.coverage.begin(), large.coverage.end(),
                          [](std::uint8_t v) { return v > 0 && v < 255; }));
}

TEST(Fonts, BoldHasVisiblyMoreInkThanRegular) {
  for (int height : {9, 15, 40}) {
    for (char32_t code_point : {U'P', U'X'}) {
      const int regular = Ink(TheFonts().Glyph(Font(height), code_point));
      const int bold = Ink(TheFonts().Glyph(Font(height, true), code_point));
      // Bold needs over a quarter more ink: 1000 for regular asks for more than 1250. Multiplying
      // first matters, as 5 / 4 alone is 1 in integers.
      EXPECT_GT(bold, regular * 5 / 4) << "height " << height;
    }
  }
}

TEST(Fonts, MeasuresTextAsTheSumOfAdvances) {
  Fonts& fonts = TheFonts();
  const FontSpec font = Font(15);
  EXPECT_EQ(fonts.TextWidth(font, ""), 0);
  const int w = fonts.Glyph(font, U'W').advance;
  const int e_acute = fonts.Glyph(font, U'\u00E9').advance;
  EXPECT_GT(w, 0);
  // The two bytes of é count as one character with one advance, and nothing is added between
  // neighbours.
  EXPECT_EQ(fonts.TextWidth(font, "WW\xC3\xA9"), 2 * w + e_acute);
}

TEST(DecodeUtf8, DecodesTextAndReplacesBadBytes) {
  struct Case {
    std::string_view in;
    std::u32string out;
  };
  // Bad bytes are replaced one by one, so the three bytes of the surrogate give three marks, and
  // the z after \xE9 survives. The degree sign's literal is split because \xB0C would be read as
  // one hex escape.
  const Case cases[] = {
      {"Cell#", U"Cell#"},
      {"Consolid\xC3\xA9", U"Consolid\u00E9"},
      {"37\xC2\xB0"
       "C",
       U"37\u00B0C"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"a\xE9z", U"a\uFFFDz"},                  // a Windows-1252 byte
      {"\xC3", U"\uFFFD"},                      // cut short
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace dorvesta
