/*
 * Checks when the panel library cache reads a document again and what it hands out after a change,
 * a removal or an error. The tests change files directly in the memory file system and refresh
 * through a wrapper that counts reads, so the count shows what came from the cache. Times are set
 * by hand, because the age of a document at the refresh decides whether its kept copy may be used.
 */
#include "core/panel_library.h"

#include <gtest/gtest.h>

#include "panel/panel_document.h"

namespace dorvesta {
namespace {

// Counts the documents read.
class CountingFileSystem : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // Counts the call and passes it on, so only reads made through this wrapper count, not those
  // made on the wrapped file system.
  Result<std::string> ReadFile(std::string_view path) override {
    ++reads;
    return FileSystemWrapper::ReadFile(path);
  }
  int reads = 0;
};

// The typings used, "+" and "0", are one character each, so for the same lot the two documents
// have the same size and differ only in content.
std::string Document(const std::string& lot, const std::string& k_value) {
  PanelDocument document;
  document.header = {"2027-01-31", lot, "", "OCD PANEL A"};
  document.cells.push_back({"D1", 1, "rr", {PanelItem::Antigen("K", k_value)}});
  return WritePanelDocument(document);
}

constexpr LocalTime kOld{1000};
// 4000 seconds after kOld: a document written at kOld is old enough to be kept.
constexpr LocalTime kNow{5000};

TEST(PanelLibraryCache, ReadsEachDocumentAgainOnlyWhenItChanged) {
  MemoryFileSystem memory;
  CountingFileSystem fs(memory);
  ASSERT_TRUE(memory.WriteFile("Grid/A1.xml", Document("A1", "+")).ok());
  ASSERT_TRUE(memory.WriteFile("Grid/B2.xml", Document("B2", "0")).ok());
  // Lies in the same folder but is no document: the count of two reads below shows that it is not
  // even opened.
  ASSERT_TRUE(memory.WriteFile("Grid/notes.txt", "not a document").ok());
  memory.SetLastWrite("Grid/A1.xml", kOld);
  memory.SetLastWrite("Grid/B2.xml", kOld);
  PanelLibraryCache cache;

  auto first = cache.Refresh(fs, "Grid", kNow);
  ASSERT_TRUE(first.ok()) << first.status().message();
  ASSERT_EQ(first->lots.size(), 2u);
  EXPECT_EQ(first->lots[0]->lot, "A1");
  EXPECT_EQ(first->lots[1]->lot, "B2");
  EXPECT_EQ(fs.reads, 2);

  ASSERT_TRUE(cache.Refresh(fs, "Grid", kNow).ok());
  EXPECT_EQ(fs.reads, 2) << "unchanged documents are not read again";

  // Same size, new time: the K typing of B2 changed.
  ASSERT_TRUE(memory.WriteFile("Grid/B2.xml", Document("B2", "+")).ok());
  // One second later is enough: 1001 instead of 1000 makes the cache read B2 again, while A1 still
  // comes from the cache and the count rises by one only.
  memory.SetLastWrite("Grid/B2.xml", LocalTime{kOld.seconds + 1});
  auto changed = cache.Refresh(fs, "Grid", kNow);
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(fs.reads, 3);
  ASSERT_EQ(changed->lots.size(), 2u);
  // The first result still holds the old typing of B2, so a refresh must not alter lots it has
  // already handed out.
  EXPECT_NE(changed->lots[1]->cells.at(0).typing, first->lots[1]->cells.at(0).typing);
  EXPECT_EQ(changed->lots[1]->cells.at(0).typing, first->lots[0]->cells.at(0).typing);

  ASSERT_TRUE(memory.RemoveFile("Grid/A1.xml").ok());
  auto removed = cache.Refresh(fs, "Grid", kNow);
  ASSERT_TRUE(removed.ok());
  ASSERT_EQ(removed->lots.size(), 1u);
  EXPECT_EQ(removed->lots[0]->lot, "B2");
}

TEST(PanelLibraryCache, ADocumentWrittenJustNowIsReadAtEveryRefresh) {
  // Rewritten within the second it was read, a document keeps its time and
  // its size: only its age tells that it may still change.
  MemoryFileSystem memory;
  CountingFileSystem fs(memory);
  ASSERT_TRUE(memory.WriteFile("Grid/A1.xml", Document("A1", "+")).ok());
  memory.SetLastWrite("Grid/A1.xml", kNow);
  PanelLibraryCache cache;
  ASSERT_TRUE(cache.Refresh(fs, "Grid", kNow).ok());
  ASSERT_TRUE(memory.WriteFile("Grid/A1.xml", Document("A1", "0")).ok());
  memory.SetLastWrite("Grid/A1.xml", kNow);
  // Time and size equal those of the first refresh, so a cache comparing only these would return
  // the old "+" typing.
  auto again = cache.Refresh(fs, "Grid", kNow);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(fs.reads, 2);
  ASSERT_EQ(again->lots.size(), 1u);
  // The expected typing is worked out from the text without the cache.
  auto fresh = ReadPanelDocument(Document("A1", "0"));
  ASSERT_TRUE(fresh.ok());
  EXPECT_EQ(again->lots[0]->cells.at(0).typing, report::LibraryLotOf(*fresh).cells.at(0).typing);
}

TEST(PanelLibraryCache, NamesAnUnreadableDocumentAndFailsOnAnUnlistableFolder) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.WriteFile("Grid/A1.xml", Document("A1", "+")).ok());
  ASSERT_TRUE(memory.WriteFile("Grid/Bad.xml", "<panel").ok());
  memory.SetLastWrite("Grid/Bad.xml", kOld);
  PanelLibraryCache cache;
  // The second round finds Bad.xml unchanged and old, and must still report it with its reason
  // instead of dropping it silently.
  for (int round = 0; round < 2; ++round) {  // also when kept
    auto library = cache.Refresh(memory, "Grid", kNow);
    ASSERT_TRUE(library.ok());
    EXPECT_EQ(library->lots.size(), 1u);
    ASSERT_EQ(library->unreadable.size(), 1u);
    EXPECT_EQ(library->unreadable[0].path, "Grid/Bad.xml");
    EXPECT_FALSE(library->unreadable[0].why.empty());
  }
  FaultyFileSystem faulty(memory);
  // The cache already holds a library from the rounds above, yet a failed listing must give an
  // error and not that older content.
  faulty.FailWhen(FaultyFileSystem::Op::kList, "Grid");
  EXPECT_FALSE(cache.Refresh(faulty, "Grid", kNow).ok());
}

}  // namespace
}  // namespace dorvesta
