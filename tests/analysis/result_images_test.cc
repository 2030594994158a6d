/*
 * Checks how result pictures are named, which of them the AUTORES setting lets through, and how
 * one is stored. Storing takes two names: the picture's own and the one it would have with a blank
 * type, whose file is removed so that no outdated picture stays beside the new one. In-memory file
 * systems stand in for the disk, one of them made to fail.
 */
#include "analysis/result_images.h"

#include <gtest/gtest.h>

#include "platform/files/output_names.h"

namespace dorvesta {
namespace {

TEST(ResultImages, NamesJoinSampleSubtypeTypeAndDate) {
  // Subtype and type are joined without a separator, so the blank between them comes from \"A \"
  // itself. With both empty the two underscores meet, which gives the blank-type name.
  EXPECT_EQ(PictureFileName("123", "A ", "PANEL C", "20240131101500"),
            "123_A PANEL C_20240131101500.JPG");
  EXPECT_EQ(PictureFileName("123", "", "", "20240131101500"), "123__20240131101500.JPG");
  EXPECT_EQ(BlankTypePictureFileName("123", "20240131101500"), "123__20240131101500.JPG");
}

TEST(ResultImages, AutoresDecidesWhichPicturesAreWritten) {
  using P = ImagePoint;
  struct Case {
    P point;
    bool no, yes, both;
    const char* folder_setting;
  };
  const Case cases[] = {
      {P::kGridInLoop, true, false, true, "GridDest"},
      {P::kResolutionInLoop, false, true, true, "ResolvDest"},
      {P::kGridLast, true, false, true, "GridDest"},
      {P::kResolutionLast, false, true, true, "ResolvDest"},
      {P::kConsolidated, false, true, true, "GridDest"},
      {P::kFinal, false, true, true, "ResolvDest"},
  };
  for (const Case& c : cases) {
    const int point = static_cast<int>(c.point);
    EXPECT_EQ(PictureFolderSetting(c.point), c.folder_setting) << point;
    EXPECT_EQ(AutoresAllows(c.point, "NO"), c.no) << point;
    EXPECT_EQ(AutoresAllows(c.point, "YES"), c.yes) << point;
    EXPECT_EQ(AutoresAllows(c.point, "BOTH"), c.both) << point;
    // The setting is compared exactly: another case, a leading blank or an empty value allows no
    // picture at any of these points.
    for (const char* other : {"yes", "no", "Both", "", " YES"}) {
      EXPECT_FALSE(AutoresAllows(c.point, other)) << point << " " << other;
    }
    EXPECT_EQ(PointNotifiesLis(c.point), c.point != P::kResolutionInLoop) << point;
  }
}

TEST(SaveResultImage, DeletesTheUnderscoreNameAndReplacesThePicture) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("grid/123__20240131101500.JPG", "old blank-type picture").ok());
  ASSERT_TRUE(fs.WriteFile("grid/123_A PANEL C_20240131101500.JPG", "older picture").ok());
  ASSERT_TRUE(fs.WriteFile("grid/other.JPG", "kept").ok());
  // Both older files go, one overwritten and one deleted, while an unrelated picture in the folder
  // stays.
  const Result<std::string> name = SaveResultImage(fs, "grid", "123_A PANEL C_20240131101500.JPG",
                                                   "123__20240131101500.JPG", "jpeg bytes");
  ASSERT_TRUE(name.ok()) << name.status().message();
  EXPECT_EQ(*name, "123_A PANEL C_20240131101500.JPG");
  EXPECT_EQ(fs.ReadFile("grid/123_A PANEL C_20240131101500.JPG").value(), "jpeg bytes");
  EXPECT_FALSE(fs.FileExists("grid/123__20240131101500.JPG"));
  EXPECT_TRUE(fs.FileExists("grid/other.JPG"));
}

TEST(SaveResultImage, BlankTypePictureReplacesItself) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("grid/123__1.JPG", "old").ok());
  // Both names are equal here, so deleting the blank-type name after the write would remove the
  // new picture.
  ASSERT_TRUE(SaveResultImage(fs, "grid", "123__1.JPG", "123__1.JPG", "new").ok());
  EXPECT_EQ(fs.ReadFile("grid/123__1.JPG").value(), "new");
}

TEST(SaveResultImage, FailedWriteIsAnErrorAndLeavesNoPicture) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  // The failure is set on the rename, the step that gives the picture its final name. The empty
  // file list then shows that no temporary file is left behind either.
  fs.FailWhen(FaultyFileSystem::Op::kRename, "grid/");
  const Result<std::string> name = SaveResultImage(fs, "grid", "1_X_2.JPG", "1__2.JPG", "bytes");
  EXPECT_FALSE(name.ok());
  EXPECT_TRUE(memory.Files().empty());
}

TEST(SaveResultImage, RefusesNamesThatLeaveTheFolder) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("keep.JPG", "x").ok());
  for (const char* bad : {"../keep.JPG", "a/b.JPG", "C:x.JPG"}) {
    const Result<std::string> name = SaveResultImage(fs, "grid", bad, "1__2.JPG", "bytes");
    EXPECT_EQ(name.status().code(), StatusCode::kInvalid) << bad;
  }
  // The blank-type name is checked as well, because it names a file to delete: \"../keep.JPG\"
  // would reach outside the folder. The refusal comes before anything is written, as the unchanged
  // file list shows.
  const Result<std::string> name = SaveResultImage(fs, "grid", "1_X_2.JPG", "../keep.JPG", "b");
  EXPECT_EQ(name.status().code(), StatusCode::kInvalid);
  EXPECT_EQ(fs.Files(), std::vector<std::string>{"keep.JPG"});
}

}  // namespace
}  // namespace dorvesta
