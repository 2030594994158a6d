#include "core/result_view.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/renderer.h"

namespace dorvesta {
namespace {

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
    const Form form = view.AsForm();
    EXPECT_EQ(form.client_height, c.client_height) << c.what;
  }
}

TEST(ResultView, BeforeTheFirstAnalysisOnlyCaptionsAndNaAreShown) {
  const ResultView view;
  std::multiset<std::string> shown;
  for (const FormItem& item : view.AsForm().items) {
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
  EXPECT_TRUE(panel.EffectiveFontStyle(5, 0).bold);
  EXPECT_FALSE(panel.EffectiveFontStyle(5, 1).bold);
  EXPECT_EQ(panel.EffectiveAlignment(5, 1), Align::kCenter);

  const StringGrid& comment = view.Comment_grid.grid;
  ASSERT_EQ(comment.ColCount(), 10);
  ASSERT_EQ(comment.RowCount(), 12);
  const int widths[] = {41, 53, 53, 53, 50, 76, 79, 79, 79, 511};
  for (int col = 0; col < 10; ++col) EXPECT_EQ(comment.ColWidth(col), widths[col]) << col;
  for (int row = 0; row < 12; ++row) EXPECT_EQ(comment.RowHeight(row), row == 3 ? 18 : 14) << row;
  EXPECT_TRUE(comment.IsFixed(0, 5) && comment.IsFixed(5, 0) && !comment.IsFixed(1, 1));
  EXPECT_EQ(comment.EffectiveFontSize(1, 1), 8);
}

// Red pixels in the marker's corner of the header (left of the sample
// column, above the panel grid).
int RedPixelsInMarkerArea(const Bitmap& picture) {
  int red = 0;
  for (int y = 46; y < 89; ++y) {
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

  view.No_XML.visible = true;
  const Result<Bitmap> with = RenderForm(view.AsForm());
  ASSERT_TRUE(with.ok());
  // Bold 40-pixel letters: far more than a few stray pixels.
  EXPECT_GT(RedPixelsInMarkerArea(*with), 1500);
}

}  // namespace
}  // namespace dorvesta
