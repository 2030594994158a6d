/*
 * Checks the result view without a window: its size rules, what it shows at first, the order of
 * its controls, its grids and the picture drawn from it. AsForm lists pointers to the view's own
 * controls, and RenderForm turns that list into a bitmap, so a view must outlive the forms made
 * from it. The later tests compare pixels: first the red of one marker, then a checksum over a
 * view filled with many kinds of content.
 */
#include "core/result_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "platform/graphics/font.h"
#include "platform/graphics/renderer.h"

namespace dorvesta {
namespace {

// Only the height can change; the client width stays 1078. The client area is 31 pixels lower than
// the outer height: 696 gives 665 and 511 gives 480. Heights beyond the limits are pulled back to
// them, so 5000 ends at the designed 669 and 10 at 48.
TEST(ResultView, ClientAreaFollowsTheOuterSize) {
  struct Case {
    const char* what;
    void (*act)(ResultView&);
    int client_width, client_height;
  };
  const Case cases[] = {
      {"as designed", [](ResultView&) {}, 1078, 669},
      {"maximised", [](ResultView& v) { v.SetHeight(300), v.Maximize(); }, 1078, 669},
      {"height 696", [](ResultView& v) { v.SetHeight(696); }, 1078, 665},
      {"height 511", [](ResultView& v) { v.SetHeight(511); }, 1078, 480},
      {"too high", [](ResultView& v) { v.SetHeight(5000); }, 1078, 669},
      {"too low", [](ResultView& v) { v.SetHeight(10); }, 1078, 48},
      {"minimised keeps its size", [](ResultView& v) { v.Minimize(); }, 1078, 669},
  };
  for (const Case& c : cases) {
    ResultView view;
    c.act(view);
    EXPECT_EQ(view.ClientWidth(), c.client_width) << c.what;
    EXPECT_EQ(view.ClientHeight(), c.client_height) << c.what;
    // The form carries a size of its own, which has to agree with the view for the picture to be
    // cut at the right place.
    const Form form = view.AsForm();
    EXPECT_EQ(form.client_height, c.client_height) << c.what;
  }
}

TEST(ResultView, BeforeTheFirstAnalysisOnlyCaptionsAndNaAreShown) {
  const ResultView view;
  // A multiset, because "Result" is shown twice; a plain set would hide a missing one.
  std::multiset<std::string> shown;
  for (const FormItem& item : view.AsForm().items) {
    // An item is one of several kinds of control; for anything but a label this gives null and the
    // item is passed over.
    if (const auto* label = std::get_if<const Label*>(&item)) {
      if ((*label)->visible && !(*label)->text.empty()) shown.insert((*label)->text);
    }
  }
  const std::multiset<std::string> expected = {
      "Patient", "Name",     "First Name", "Birth Date", "P ID",    "Sample", "S ID", "Result",
      "Result",  "Res.Date", "AutoTest:",  "NA",         "Reagent", "Type",   "Lot",  "Expiry"};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(view.Caption, "dorvesta ver ");
}

TEST(ResultView, StacksGridsUnderLabelsUnderTheNoticePanel) {
  const ResultView view;
  const Form form = view.AsForm();
  ASSERT_GE(form.items.size(), 3u);
  // Addresses are compared, so the form must point at this view's controls and not at copies. The
  // grids come first and the notice panel last.
  EXPECT_EQ(std::get<const GridBox*>(form.items[0]), &view.AdvStringGrid1);
  EXPECT_EQ(std::get<const GridBox*>(form.items[1]), &view.Comment_grid);
  EXPECT_EQ(std::get<const PanelBox*>(form.items.back()), &view.Panel1);
  // The markers lie over the header labels.
  std::size_t no_xml = 0, name_value = 0;
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    if (const auto* label = std::get_if<const Label*>(&form.items[i])) {
      if (*label == &view.No_XML) no_xml = i;
      if (*label == &view.PName_Lb) name_value = i;
    }
  }
  EXPECT_GT(no_xml, name_value);
}

// Panel1 holds pointers to its labels. Copied member by member, the panel of the copy would still
// point at the original's Label20 and show "first"; both copying and assigning must point it at
// the new view's own label.
TEST(ResultView, CopiesKeepTheirOwnNoticeLabel) {
  ResultView original;
  original.Label20.text = "first";
  ResultView copy = original;
  copy.Label20.text = "second";
  ASSERT_EQ(copy.Panel1.labels.size(), 1u);
  EXPECT_EQ(copy.Panel1.labels[0]->text, "second");
  ResultView assigned;
  assigned = original;
  EXPECT_EQ(assigned.Panel1.labels[0], &assigned.Label20);
}

TEST(ResultView, GridsHaveTheirLayouts) {
  const ResultView view;
  const StringGrid& panel = view.AdvStringGrid1.grid;
  EXPECT_EQ(panel.ColCount(), 40);
  EXPECT_EQ(panel.RowCount(), 2);
  EXPECT_EQ(panel.ColWidth(0), 23);
  EXPECT_EQ(panel.RowHeight(0), 22);
  EXPECT_EQ(panel.EffectiveFontSize(5, 1), 9);
  // Row 0 is bold and the row below is not, with the column left the same to show that the row
  // decides.
  EXPECT_TRUE(panel.EffectiveFontStyle(5, 0).bold);
  EXPECT_FALSE(panel.EffectiveFontStyle(5, 1).bold);
  EXPECT_EQ(panel.EffectiveAlignment(5, 1), Align::kCenter);

  const StringGrid& comment = view.Comment_grid.grid;
  ASSERT_EQ(comment.ColCount(), 10);
  ASSERT_EQ(comment.RowCount(), 12);
  const int widths[] = {41, 53, 53, 53, 50, 76, 79, 79, 79, 511};
  for (int col = 0; col < 10; ++col) EXPECT_EQ(comment.ColWidth(col), widths[col]) << col;
  // Only row 3 is higher than the others.
  for (int row = 0; row < 12; ++row) EXPECT_EQ(comment.RowHeight(row), row == 3 ? 18 : 14) << row;
  // Fixed cells are those of the top row and the left column.
  EXPECT_TRUE(comment.IsFixed(0, 5) && comment.IsFixed(5, 0) && !comment.IsFixed(1, 1));
  EXPECT_EQ(comment.EffectiveFontSize(1, 1), 8);
}

// Red pixels in the marker's corner of the header (left of the sample
// column, above the panel grid).
int RedPixelsInMarkerArea(const Bitmap& picture) {
  int red = 0;
  for (int y = 46; y < 89; ++y) {
    // Counts only exact red, in an area of 160 by 43 pixels, 6880 in all; blended edge pixels of
    // smoothed letters do not count.
    for (int x = 224; x < 384; ++x) red += picture.At(x, y) == kRed;
  }
  return red;
}

TEST(ResultView, PictureShowsTheNoXmlMarkerWhenShown) {
  ResultView view;
  view.AdvStringGrid1.visible = false;
  const Result<Bitmap> without = RenderForm(view.AsForm());
  ASSERT_TRUE(without.ok()) << without.status().message();
  EXPECT_EQ(without->width(), 1078);
  EXPECT_EQ(without->height(), 669);
  EXPECT_EQ(RedPixelsInMarkerArea(*without), 0);

  // Nothing else differs between the two pictures, so the red counted below can come only from the
  // marker.
  view.No_XML.visible = true;
  const Result<Bitmap> with = RenderForm(view.AsForm());
  ASSERT_TRUE(with.ok());
  // Bold 40-pixel letters: far more than a few stray pixels.
  EXPECT_GT(RedPixelsInMarkerArea(*with), 1500);
}

// FNV-1a of the raw RGB bytes.
std::uint64_t PixelChecksum(const Bitmap& picture) {
  std::uint64_t hash = 0xcbf29ce484222325;
  // Each byte is mixed in before the multiplication, which wraps at 64 bits, so the order of the
  // bytes counts as well as their values.
  for (std::uint8_t byte : picture.bytes()) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

// The view after an identification, with all that a picture can show:
// merged and coloured header cells, salmon columns, a separator bar, bold,
// italic and underlined cells of several sizes and alignments, a text that
// runs out of its cell, accented letters and a byte that is not UTF-8, the
// markers in crisp and in smoothed letters, and the import notice.
ResultView RichView() {
  ResultView view;
  view.PName_Lb.text = "MÜLLER ÉLODIE ßø";
  view.PFName_Lb.text = "Sophie";
  view.PFName_Lb.font.italic = view.PFName_Lb.font.underline = true;
  view.BDate_Lb.text = "14/03/1961";
  view.SID_Lb.text = "25B0012433";
  view.ResDate_Lb.text = "14/03/2025 09:48:12";
  view.Result_Lb.text = "A POS K- CcDEe";
  view.Result_Lb.font.bold = view.Result_Lb.font.underline = true;
  view.Type_Lb.text = "0.8% PANEL A";
  view.No_XML.visible = view.Conso_lb.visible = true;
  view.Panel1.visible = true;
  view.Panel1.left = 400, view.Panel1.top = 300;
  view.Label20.left = 10, view.Label20.top = 20;
  // The escapes are the UTF-8 bytes of an ellipsis, an accented y and the euro sign.
  view.Label20.text = "Import de RC7310 en cours\xE2\x80\xA6 \xC3\xBF\xE2\x82\xAC";
  StringGrid& grid = view.AdvStringGrid1.grid;
  // Row 0 is the heading, row 1 the antigen names, rows 2 to 12 the eleven cells and row 13 the
  // line on reactivity.
  grid.SetRowCount(14);
  for (int col = 3; col <= 30; ++col) grid.SetText(col, 1, "Ag" + std::to_string(col));
  grid.SetText(3, 0, "Rh-hr");
  grid.Merge(3, 0, 8);
  grid.SetBackground(3, 0, kRed);
  grid.SetFontColor(3, 0, kWhite);
  for (int cell = 1; cell <= 11; ++cell) {
    const int row = cell + 1;
    grid.SetText(0, row, std::to_string(cell));
    grid.SetBackground(0, row, kRed);
    grid.SetFontColor(0, row, kWhite);
    // A "0" falls wherever column and cell add up to a multiple of 3: column 5 of cell 1 gives 6
    // and shows "0", column 3 gives 4 and shows "+".
    for (int col = 3; col <= 30; ++col) grid.SetText(col, row, (col + cell) % 3 ? "+" : "0");
    for (int col : {17, 18, 21, 24, 25, 26, 27}) grid.SetBackground(col, row, kSalmon);
    grid.SetText(33, row, cell % 2 ? "0" : "2+");
  }
  for (int col = 3; col < 12; ++col) {
    // Column 6 has all three flags set, column 5 only the first, so the styles appear alone and
    // combined.
    grid.SetFontStyle(col, 5, FontStyle{true, col % 2 == 0, col % 3 == 0});
    // Sizes run from 9 in column 3 to 17 in column 11.
    grid.SetFontSize(col, 6, 6 + col);
    grid.SetAlignment(col, 7, col % 2 ? Align::kLeft : Align::kRight);
  }
  grid.SetText(5, 8, "a text much wider than its cell");
  // The blank after \xFF is needed: b, a and d are hexadecimal digits and would otherwise be read
  // as part of the escape.
  grid.SetText(31, 3, "xyzW\xE2\x82\xAC\xFF bad");
  // Row 9 was filled as cell 8 above. Two pixels high and black in every column, it becomes the
  // separator bar; this must follow the loop, which would colour the salmon columns again.
  grid.SetRowHeight(9, 2);
  for (int col = 0; col < grid.ColCount(); ++col) grid.SetBackground(col, 9, kBlack);
  grid.SetText(0, 13, "Mode of Reactivity");
  grid.Merge(0, 13, 3);
  StringGrid& comment = view.Comment_grid.grid;
  for (int row = 0; row < comment.RowCount(); ++row) {
    for (int col = 0; col < comment.ColCount(); ++col) comment.SetText(col, row, "Fya 34%");
  }
  return view;
}

// Pictures are kept for years and compared with older ones: a change in how
// the view is drawn must be deliberate. The checksums are those of the
// Tahoma-metric faces of Debian 12's fonts-wine; after an intended change of
// the drawing, look at the pictures and take the new values.
TEST(ResultView, RichViewIsDrawnPixelForPixelAsBefore) {
  const Fonts* fonts = SharedFonts();
  if (fonts == nullptr || fonts->regular_file().find("tahoma") == std::string::npos) {
    GTEST_SKIP() << "other faces than the Tahoma-metric ones draw other pixels";
  }
  struct Case {
    const char* what;
    int outer_height;
    std::uint64_t checksum;
  };
  const Case cases[] = {
      {"whole view", kViewMaxHeight, 0x0791414e7048cb4c},
      {"cut through the panel grid", 300, 0xde5dc10ff74dd0b3},
  };
  ResultView view = RichView();
  for (const Case& c : cases) {
    // The same view serves both cases and only its height changes. The second is cut at a client
    // height of 269.
    view.SetHeight(c.outer_height);
    const Result<Bitmap> picture = RenderForm(view.AsForm());
    ASSERT_TRUE(picture.ok()) << picture.status().message();
    // On a mismatch the new checksum is printed in hexadecimal, ready to be compared with the
    // table.
    EXPECT_EQ(PixelChecksum(*picture), c.checksum)
        << c.what << ": 0x" << std::hex << PixelChecksum(*picture);
  }
}

}  // namespace
}  // namespace dorvesta
