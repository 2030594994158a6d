#include "core/panel_grid_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace dorvesta {
namespace {

StringGrid GridSaying(const std::string& text) {
  StringGrid grid(2, 2);
  grid.SetText(0, 0, text);
  return grid;
}

TEST(PanelGridCache, GivesTheGridOnlyForTheSameDocumentBytes) {
  PanelGridCache cache;
  EXPECT_EQ(cache.Find("GridSource/RC7310.xml", "<a/>"), nullptr);
  (void)cache.Keep("GridSource/RC7310.xml", "<a/>", GridSaying("first"));
  const auto kept = cache.Find("GridSource/RC7310.xml", "<a/>");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Text(0, 0), "first");
  // A mended document, or another lot's, is loaded again.
  EXPECT_EQ(cache.Find("GridSource/RC7310.xml", "<a />"), nullptr);
  EXPECT_EQ(cache.Find("GridSource/RC7311.xml", "<a/>"), nullptr);
  (void)cache.Keep("GridSource/RC7310.xml", "<a />", GridSaying("mended"));
  EXPECT_EQ(cache.Find("GridSource/RC7310.xml", "<a/>"), nullptr);
  EXPECT_EQ(cache.Find("GridSource/RC7310.xml", "<a />")->Text(0, 0), "mended");
  cache.Clear();
  EXPECT_EQ(cache.Find("GridSource/RC7310.xml", "<a />"), nullptr);
}

TEST(PanelGridCache, ForgetsAllWhenFullButGridsHandedOutStay) {
  PanelGridCache cache;
  const auto first = cache.Keep("lot0.xml", "0", GridSaying("lot0"));
  for (std::size_t n = 1; n < PanelGridCache::kKeptDocuments; ++n) {
    (void)cache.Keep("lot" + std::to_string(n) + ".xml", std::to_string(n), StringGrid(1, 1));
  }
  ASSERT_NE(cache.Find("lot0.xml", "0"), nullptr);
  // Replacing a kept document does not make room.
  (void)cache.Keep("lot1.xml", "1", StringGrid(1, 1));
  ASSERT_NE(cache.Find("lot0.xml", "0"), nullptr);
  (void)cache.Keep("lot99.xml", "99", StringGrid(1, 1));
  EXPECT_EQ(cache.Find("lot0.xml", "0"), nullptr);
  EXPECT_NE(cache.Find("lot99.xml", "99"), nullptr);
  EXPECT_EQ(first->Text(0, 0), "lot0");
}

}  // namespace
}  // namespace dorvesta
