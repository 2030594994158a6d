#include "platform/graphics/renderer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/graphics/font.h"

namespace dorvesta {
namespace {

// Made-up text metrics and glyphs, so that every pixel can be predicted:
// each character is a solid 3 x 5 block standing on the baseline, 4 pixels
// apart, in lines 6 pixels high (ascent 5, descent 1), whatever the size.
class BlockFont final : public TextMeasurer, public GlyphSource {
 public:
  BlockFont() {
    block_.width = 3, block_.height = 5, block_.left = 0, block_.top = 5, block_.advance = 4;
    block_.coverage.assign(15, 255);
  }
  LineMetrics Metrics(const FontSpec&) override { return {5, 1}; }
  int TextWidth(const FontSpec&, std::string_view utf8) override {
    return 4 * static_cast<int>(DecodeUtf8(utf8).size());
  }
  const GlyphImage& Glyph(const FontSpec&, char32_t) override { return block_; }

 private:
  GlyphImage block_;
};

// A grid box at (1, 1), 34 x 22 pixels: inside its 2-pixel edge there is
// room for exactly 3 columns of 10 pixels and 2 rows of 9 pixels, so cell
// (c, r) starts at x = 3 + 10c, y = 3 + 9r.
GridBox TinyGrid(int rows = 2) {
  GridLook look;
  look.fixed_rows = 1;
  look.default_col_width = 10;
  look.default_row_height = 9;
  look.alignment = Align::kCenter;
  return GridBox{1, 1, 34, 22, StringGrid(3, rows, look)};
}

Bitmap Draw(const GridBox& box, int width = 40, int height = 30) {
  Form form;
  form.client_width = width;
  form.client_height = height;
  form.items = {&box};
  BlockFont font;
  const DisplayList list = LayoutForm(form, font);
  Bitmap bitmap(width, height, kBlack);
  Paint(list, font, bitmap);
  return bitmap;
}

TEST(LayoutGridCells, PlacesCellsAtTheirWidthsAndHeightsInsideTheEdge) {
  GridBox box = TinyGrid();
  box.grid.SetColWidth(1, 7);
  const std::vector<CellBox> cells = LayoutGridCells(box);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0].rect, (Rect{3, 3, 10, 9}));
  EXPECT_EQ(cells[1].rect, (Rect{13, 3, 7, 9}));
  EXPECT_EQ(cells[2].rect, (Rect{20, 3, 10, 9}));
  EXPECT_EQ(cells[4].rect, (Rect{13, 12, 7, 9}));
}

TEST(LayoutGridCells, MergedBlockIsOneCellAndCellsBelowTheBoxAreLeftOut) {
  GridBox box = TinyGrid(/*rows=*/5);
  box.grid.Merge(0, 0, 2);
  const std::vector<CellBox> cells = LayoutGridCells(box);
  // Row 0: the merge of columns 0 and 1, then column 2; rows 0 and 1 fit,
  // row 2 starts on the bottom edge and rows 3 and 4 are out of sight.
  ASSERT_EQ(cells.size(), 2u + 3u);
  EXPECT_EQ(cells[0].col, 0);
  EXPECT_EQ(cells[0].rect, (Rect{3, 3, 20, 9}));
  EXPECT_EQ(cells[1].col, 2);
  EXPECT_EQ(cells.back().row, 1);
}

TEST(LayoutForm, PlacesCellTextByAlignmentAndCentresItVertically) {
  struct Case {
    Align align;
    int x;  // pen position of a 2-character text (8 pixels) in cell (1, 1)
  };
  // Cell (1, 1) spans x 13..22 with its line at 22: 9 pixels of content.
  const Case cases[] = {{Align::kLeft, 15}, {Align::kCenter, 13}, {Align::kRight, 12}};
  for (const Case& c : cases) {
    GridBox box = TinyGrid();
    box.grid.SetText(1, 1, "ab");
    box.grid.SetAlignment(1, 1, c.align);
    Form form{40, 30, kButtonFace, {&box}};
    BlockFont font;
    const DisplayList list = LayoutForm(form, font);
    const TextOp* text = nullptr;
    for (const PaintOp& op : list.ops) {
      if (const auto* t = std::get_if<TextOp>(&op)) text = t;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->x, c.x) << static_cast<int>(c.align);
    // 8 pixels of content, a 6-pixel line: one pixel above it, ascent 5.
    EXPECT_EQ(text->baseline, 12 + 1 + 5);
    EXPECT_EQ(text->clip, (Rect{13, 12, 9, 8}));
  }
}

TEST(LayoutForm, SkipsInvisibleItemsAndPlacesPanelLabelsInsideThePanel) {
  Label hidden{5, 5, "gone", {}, kRed, /*visible=*/false};
  Label inside{10, 20, "notice", {}, kRed};
  PanelBox panel{100, 50, 300, 200, kButtonFace, /*visible=*/true, {&inside}};
  GridBox grid = TinyGrid();
  grid.visible = false;
  Form form{500, 400, kButtonFace, {&hidden, &grid, &panel}};
  BlockFont font;
  const DisplayList list = LayoutForm(form, font);
  std::vector<TextOp> texts;
  for (std::size_t i = 0; i < list.ops.size(); ++i) {
    if (const auto* t = std::get_if<TextOp>(&list.ops[i])) texts.push_back(*t);
    // After the form's background, only the panel (from x 100) is filled.
    const auto* f = std::get_if<FillOp>(&list.ops[i]);
    if (f != nullptr && i > 0) {
      EXPECT_GE(f->rect.left, 100) << "the hidden grid was drawn";
    }
  }
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "notice");
  EXPECT_EQ(texts[0].x, 110);
  EXPECT_EQ(texts[0].baseline, 70 + 5);
  // The label's own box: 6 characters of 4 pixels, one line.
  EXPECT_EQ(texts[0].clip, (Rect{110, 70, 24, 6}));
}

TEST(RendererPaint, QuestionMarkCellIsRedWithItsTextOnIt) {
  GridBox box = TinyGrid();
  box.grid.SetText(0, 1, "?");
  box.grid.SetBackground(0, 1, kRed);
  const Bitmap bitmap = Draw(box);
  // Content 9 x 8 from (3, 12); a 4-pixel text centred: pen at x 5, glyph
  // rows 13 to 17.
  EXPECT_EQ(bitmap.At(4, 15), kRed);
  EXPECT_EQ(bitmap.At(6, 15), kBlack);  // the glyph
  EXPECT_EQ(bitmap.At(6, 12), kRed);    // above the glyph
  EXPECT_EQ(bitmap.At(12, 15), kGridLine);
  EXPECT_EQ(bitmap.At(6, 20), kGridLine);
  EXPECT_EQ(bitmap.At(14, 15), kWhite);  // the next cell
}

TEST(RendererPaint, WhiteTextOnRedHeaderCell) {
  GridBox box = TinyGrid();
  box.grid.SetText(1, 0, "A");
  box.grid.SetBackground(1, 0, kRed);
  box.grid.SetFontColor(1, 0, kWhite);
  box.grid.SetAlignment(1, 0, Align::kLeft);
  const Bitmap bitmap = Draw(box);
  // Content x 13..21, y 3..10: pen at 15, glyph rows 4 to 8.
  EXPECT_EQ(bitmap.At(16, 6), kWhite);
  EXPECT_EQ(bitmap.At(20, 6), kRed);
  EXPECT_EQ(bitmap.At(13, 3), kRed);  // a coloured header has no raised face
  EXPECT_EQ(bitmap.At(22, 6), k3DShadow);
  // A header cell of the plain header style is raised.
  EXPECT_EQ(bitmap.At(3, 3), k3DHighlight);
  EXPECT_EQ(bitmap.At(5, 5), kButtonFace);
}

TEST(RendererPaint, LightGreyRowAndMergedHeader) {
  GridBox box = TinyGrid();
  box.grid.SetText(0, 0, "AB");
  box.grid.Merge(0, 0, 2);
  box.grid.SetText(1, 0, "hidden");
  for (int col = 0; col < 3; ++col) box.grid.SetBackground(col, 1, k3DLight);
  const Bitmap bitmap = Draw(box);
  // The merge spans x 3..22 with one line at 22; its 8-pixel text is centred
  // over 19 pixels: glyphs at 8..10 and 12..14. No line between its columns.
  EXPECT_EQ(bitmap.At(9, 6), kBlack);
  EXPECT_EQ(bitmap.At(13, 6), kBlack);
  EXPECT_EQ(bitmap.At(11, 6), kButtonFace);
  EXPECT_EQ(bitmap.At(12, 8), kBlack);       // the glyphs' last row
  EXPECT_EQ(bitmap.At(18, 6), kButtonFace);  // the covered cell's text is not drawn
  EXPECT_EQ(bitmap.At(22, 6), k3DShadow);
  for (int x : {4, 15, 25}) EXPECT_EQ(bitmap.At(x, 15), k3DLight) << x;
}

TEST(RendererPaint, TwoPixelBlackRowIsASolidSeparatorBar) {
  GridBox box = TinyGrid(/*rows=*/3);
  box.grid.SetRowHeight(1, 2);
  for (int col = 0; col < 3; ++col) box.grid.SetBackground(col, 1, kBlack);
  box.height = 24;
  const Bitmap bitmap = Draw(box);
  // Row 1 takes y 12 and 13, across every column and where lines would be.
  for (int x : {3, 12, 13, 22, 29}) {
    EXPECT_EQ(bitmap.At(x, 12), kBlack) << x;
    EXPECT_EQ(bitmap.At(x, 13), kBlack) << x;
  }
  EXPECT_EQ(bitmap.At(5, 11), k3DShadow);  // the line under the header row
  EXPECT_EQ(bitmap.At(5, 14), kWhite);     // row 2 follows at once
}

TEST(RendererPaint, GridIsClippedToItsBox) {
  GridBox box = TinyGrid();
  box.grid.SetColCount(6);  // 60 pixels of columns in a box of 34
  for (int col = 0; col < 6; ++col) box.grid.SetBackground(col, 1, kRed);
  const Bitmap bitmap = Draw(box, 60, 30);
  EXPECT_EQ(bitmap.At(31, 15), kRed);         // last column inside the edge
  EXPECT_EQ(bitmap.At(33, 15), k3DLight);     // the sunken edge, inner
  EXPECT_EQ(bitmap.At(34, 15), kWhite);       // and outer
  EXPECT_EQ(bitmap.At(40, 15), kButtonFace);  // the form beyond the box
}

TEST(RendererPaint, GridShowsItsBackgroundBesideAndBelowItsCells) {
  GridBox box = TinyGrid(/*rows=*/3);
  box.width = 44, box.height = 40;  // 10 pixels right of the columns, 8 below the rows
  box.grid.SetRowHeight(1, 0);      // a hidden row takes no place
  box.grid.Merge(0, 2, 3);
  box.grid.SetBackground(0, 2, kRed);
  const Rgb background = box.grid.look().background;
  ASSERT_NE(background, kBlack);
  const Bitmap bitmap = Draw(box, 50, 45);
  // Rows 0 and 2 take y 3 to 20; the columns x 3 to 32.
  EXPECT_EQ(bitmap.At(5, 15), kRed);         // the merge of row 2
  EXPECT_EQ(bitmap.At(31, 15), kRed);        // to the last column
  EXPECT_EQ(bitmap.At(33, 15), background);  // right of the columns
  EXPECT_EQ(bitmap.At(42, 5), background);   // to the edge
  EXPECT_EQ(bitmap.At(5, 21), background);   // below the rows
  EXPECT_EQ(bitmap.At(42, 38), background);  // the last corner inside the edge
  EXPECT_EQ(bitmap.At(43, 38), k3DLight);    // the sunken edge
}

TEST(RenderForm, GivesWhatPaintingEveryOperationOverTheBackgroundGives) {
  // The picture leaves out the form's background where a grid or a panel
  // paints every pixel of its own: a grid with room beside its cells, one
  // partly outside the form, one over a label drawn before it, a panel with
  // its label, and texts between them.
  Label title{3, 1, "Title", {}, kBlack};
  Label under{62, 32, "under", {}, kRed};
  GridBox first = TinyGrid(/*rows=*/4);
  first.left = 3, first.top = 14, first.width = 50, first.height = 45;
  first.grid.SetText(1, 1, "?");
  first.grid.SetBackground(1, 1, kRed);
  first.grid.Merge(0, 2, 2);
  GridBox over_label = TinyGrid();
  over_label.left = 58, over_label.top = 28;
  GridBox outside = TinyGrid();
  outside.left = 100, outside.top = 60;
  Label notice{2, 2, "notice", {}, kRed};
  PanelBox panel{10, 62, 40, 16, kButtonFace, /*visible=*/true, {&notice}};
  const Form form{120, 80, kSilver, {&title, &under, &first, &over_label, &outside, &panel}};
  Fonts* fonts = SharedFonts();
  ASSERT_NE(fonts, nullptr);

  const DisplayList list = LayoutForm(form, *fonts);
  EXPECT_EQ(list.opaque, (std::vector<Rect>{{3, 14, 50, 45}, {100, 60, 20, 20}, {10, 62, 40, 16}}));
  Bitmap expected(form.client_width, form.client_height, form.background);
  Paint(list, *fonts, expected);
  const Result<Bitmap> picture = RenderForm(form);
  ASSERT_TRUE(picture.ok()) << picture.status().message();
  EXPECT_TRUE(picture->bytes() == expected.bytes());
}

TEST(PrepareForm, PaintsTheFormAsItWasOnAnotherThread) {
  // The analysis lays a picture out and goes on to change its view while a
  // worker paints it. Texts of the same length keep their strings' storage,
  // so a picture that only viewed them would show the new ones.
  Label title{3, 1, "Title", {}, kBlack};
  GridBox grid = TinyGrid(/*rows=*/3);
  grid.left = 3, grid.top = 14, grid.width = 50, grid.height = 40;
  grid.grid.SetText(0, 1, "\u00c9a");  // the first 256 code points
  grid.grid.SetText(1, 1, "\u2212");   // and one beyond
  grid.grid.SetText(2, 2, "+");
  const Form form{60, 60, kSilver, {&title, &grid}};
  const Result<Bitmap> before = RenderForm(form);
  ASSERT_TRUE(before.ok()) << before.status().message();
  Result<std::unique_ptr<PreparedPicture>> prepared = PrepareForm(form);
  ASSERT_TRUE(prepared.ok()) << prepared.status().message();

  title.text = "Other";
  grid.grid.SetText(0, 1, "\u00c8b");
  grid.grid.SetText(2, 2, "0");
  Bitmap painted;
  std::thread([&] { painted = (*prepared)->Paint(); }).join();

  EXPECT_TRUE(painted.bytes() == before->bytes());
  const Result<Bitmap> after = RenderForm(form);
  ASSERT_TRUE(after.ok());
  EXPECT_FALSE(after->bytes() == before->bytes());  // the change shows when drawn anew
}

TEST(RendererPaint, ClipsFillsAndGlyphsBeforeTouchingPixels) {
  DisplayList list;
  list.width = 6, list.height = 6;
  list.ops.push_back(FillOp{Rect{-10, -10, 100, 100}, kRed, Rect{1, 1, 2, 50}});
  list.ops.push_back(TextOp{4, 9, "x", {}, kWhite, Rect{4, 5, 10, 1}});
  BlockFont font;
  Bitmap bitmap(6, 6, kBlack);
  Paint(list, font, bitmap);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      Rgb expected = kBlack;
      if (x >= 1 && x < 3 && y >= 1) expected = kRed;
      if (y == 5 && x >= 4) expected = kWhite;  // the one glyph row inside the clip
      EXPECT_EQ(bitmap.At(x, y), expected) << x << "," << y;
    }
  }
}

// One glyph row whose coverage runs through every value from 0 to 255.
class RampFont final : public GlyphSource {
 public:
  RampFont() {
    ramp_.width = 256, ramp_.height = 1, ramp_.top = 1, ramp_.advance = 256;
    for (int alpha = 0; alpha < 256; ++alpha) ramp_.coverage.push_back(alpha);
  }
  const GlyphImage& Glyph(const FontSpec&, char32_t) override { return ramp_; }

 private:
  GlyphImage ramp_;
};

TEST(RendererPaint, BlendsTextByCoverageWithRounding) {
  struct Case {
    Rgb under, ink;
    int alpha;
    Rgb expected;
  };
  // (under * (255 - alpha) + ink * alpha + 127) / 255 per channel.
  const Case cases[] = {
      {kButtonFace, kRed, 0, kButtonFace},          {kButtonFace, kRed, 255, kRed},
      {kButtonFace, kRed, 128, Rgb{248, 120, 120}}, {kButtonFace, kRed, 1, Rgb{240, 239, 239}},
      {kSalmon, kBlack, 77, Rgb{176, 150, 141}},    {kRed, kWhite, 200, Rgb{255, 200, 200}},
  };
  for (const Case& c : cases) {
    DisplayList list;
    list.width = 256, list.height = 1;
    list.ops.push_back(TextOp{0, 1, "r", {}, c.ink, Rect{0, 0, 256, 1}});
    RampFont ramp;
    Bitmap bitmap(256, 1, c.under);
    Paint(list, ramp, bitmap);
    EXPECT_EQ(ToHex(bitmap.At(c.alpha, 0)), ToHex(c.expected)) << "alpha " << c.alpha;
  }
  // Black over white leaves exactly 255 - alpha at every coverage.
  DisplayList list;
  list.width = 256, list.height = 1;
  list.ops.push_back(TextOp{0, 1, "r", {}, kBlack, Rect{0, 0, 256, 1}});
  RampFont ramp;
  Bitmap bitmap(256, 1, kWhite);
  Paint(list, ramp, bitmap);
  for (int alpha = 0; alpha < 256; ++alpha) {
    const std::uint8_t grey = static_cast<std::uint8_t>(255 - alpha);
    ASSERT_EQ(bitmap.At(alpha, 0), (Rgb{grey, grey, grey})) << "alpha " << alpha;
  }
}

TEST(RendererPaint, FillsStoreColoursExactlyWithinTheirClip) {
  // Grey and non-grey colours take different paths; each must cover exactly
  // its clipped rectangle, to the last byte of the last row.
  for (Rgb color : {kSalmon, kSilver, kRed}) {
    DisplayList list;
    list.width = 7, list.height = 5;
    list.ops.push_back(FillOp{Rect{1, 1, 9, 9}, color, Rect{0, 0, 6, 4}});
    BlockFont font;
    Bitmap bitmap(7, 5, kWebDarkOrange);
    Paint(list, font, bitmap);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool inside = x >= 1 && x < 6 && y >= 1 && y < 4;
        EXPECT_EQ(bitmap.At(x, y), inside ? color : kWebDarkOrange)
            << ToHex(color) << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace dorvesta
