/*
 * Checks the step that scales the JPEG pictures of one folder by a percentage and moves them to
 * another. The tests build small pictures in a memory file system, run the step and then compare
 * the decoded sizes and the full file listing, so a leftover source or a stray output shows up as
 * well. They also fix what must stay untouched when the step is switched off, refuses its factor
 * or fails halfway.
 */
#include "images/image_resizer.h"

#include <gtest/gtest.h>

#include "platform/graphics/jpeg.h"

namespace dorvesta {
namespace {

std::string Picture(int width, int height) {
  return EncodeJpeg(Bitmap(width, height, kSilver), kJpegQuality).value();
}

// A picture that cannot be decoded is reported with its path and gives 0 x 0, so the caller's size
// comparison fails instead of the test breaking off.
std::pair<int, int> SizeOf(FileSystem& fs, const std::string& path) {
  const Result<Bitmap> picture = DecodeJpeg(fs.ReadFile(path).value());
  EXPECT_TRUE(picture.ok()) << path;
  return picture.ok() ? std::pair{picture->width(), picture->height()} : std::pair{0, 0};
}

TEST(ResizeImages, ScalesAndMovesEveryPicture) {
  struct Case {
    const char* factor;
    int width, height, new_width, new_height;
  };
  const Case cases[] = {
      {"50", 1078, 669, 539, 334},  // 334.5 goes to the even neighbour
      {"50", 671, 20, 336, 10},     // 335.5 too
      {"200", 30, 17, 60, 34},     {"33", 10, 10, 3, 3},
      {"1", 20, 20, 1, 1},  // 0.2 would leave nothing
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    ASSERT_TRUE(fs.WriteFile("grid/a.jpg", Picture(c.width, c.height)).ok());
    // The second picture has width and height swapped, so mixing up the sides or the files would
    // show. Its upper-case extension must be accepted too, and the text file must stay behind.
    ASSERT_TRUE(fs.WriteFile("grid/B.JPG", Picture(c.height, c.width)).ok());
    ASSERT_TRUE(fs.WriteFile("grid/notes.txt", "not a picture").ok());
    const Status status = ResizeImages(fs, "grid", "small", c.factor);
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(SizeOf(fs, "small/a.jpg"), std::pair(c.new_width, c.new_height)) << c.factor;
    EXPECT_EQ(SizeOf(fs, "small/B.JPG"), std::pair(c.new_height, c.new_width)) << c.factor;
    EXPECT_EQ(fs.Files(),
              (std::vector<std::string>{"grid/notes.txt", "small/B.JPG", "small/a.jpg"}));
  }
}

// Factor 100 or an empty destination turns the step off. With no destination the factor is not
// judged at all, so even "abc" is no error.
TEST(ResizeImages, SwitchedOffLeavesPicturesInPlace) {
  struct Case {
    const char* dest;
    const char* factor;
  };
  for (const Case& c : {Case{"small", "100"}, Case{"", "50"}, Case{"", "abc"}}) {
    MemoryFileSystem fs;
    ASSERT_TRUE(fs.WriteFile("grid/a.jpg", Picture(8, 8)).ok());
    EXPECT_TRUE(ResizeImages(fs, "grid", c.dest, c.factor).ok());
    EXPECT_EQ(fs.Files(), std::vector<std::string>{"grid/a.jpg"}) << c.dest << c.factor;
  }
}

// The older file is not a JPEG, so a decoded size of 20 x 10 proves that it was replaced and not
// merely left there.
TEST(ResizeImages, ReplacesAPictureOfTheSameName) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("grid/a.jpg", Picture(40, 20)).ok());
  ASSERT_TRUE(fs.WriteFile("small/a.jpg", "an older picture").ok());
  ASSERT_TRUE(ResizeImages(fs, "grid", "small", "50").ok());
  EXPECT_EQ(SizeOf(fs, "small/a.jpg"), std::pair(20, 10));
  EXPECT_FALSE(fs.FileExists("grid/a.jpg"));
}

// Text that is not wholly a number, including a trailing blank or percent sign, is a conversion
// error. Numbers out of range are invalid: 1000000 percent would make this picture 10,780,000
// pixels wide.
TEST(ResizeImages, BadFactorIsAnErrorAndPicturesStay) {
  struct Case {
    const char* factor;
    StatusCode code;
  };
  const Case cases[] = {{"abc", StatusCode::kConversion}, {"50%", StatusCode::kConversion},
                        {"50 ", StatusCode::kConversion}, {"", StatusCode::kConversion},
                        {"0", StatusCode::kInvalid},      {"-5", StatusCode::kInvalid},
                        {"1000000", StatusCode::kInvalid}};
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    ASSERT_TRUE(fs.WriteFile("grid/a.jpg", Picture(1078, 669)).ok());
    const Status status = ResizeImages(fs, "grid", "small", c.factor);
    EXPECT_EQ(status.code(), c.code) << c.factor << ": " << status.message();
    EXPECT_EQ(fs.Files(), std::vector<std::string>{"grid/a.jpg"}) << c.factor;
  }
  // With no picture waiting there is nothing to refuse.
  MemoryFileSystem empty;
  EXPECT_TRUE(ResizeImages(empty, "grid", "small", "abc").ok());
}

// Pictures are handled in name order and each is finished before the next, so 1.jpg has already
// moved when 2.jpg fails, and 3.jpg is not reached.
TEST(ResizeImages, UnreadablePictureStopsAfterTheOnesBeforeIt) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("grid/1.jpg", Picture(8, 8)).ok());
  ASSERT_TRUE(fs.WriteFile("grid/2.jpg", "damaged").ok());
  ASSERT_TRUE(fs.WriteFile("grid/3.jpg", Picture(8, 8)).ok());
  const Status status = ResizeImages(fs, "grid", "small", "50");
  EXPECT_EQ(status.code(), StatusCode::kCorrupt);
  EXPECT_NE(status.message().find("2.jpg"), std::string::npos) << status.message();
  EXPECT_EQ(fs.Files(), (std::vector<std::string>{"grid/2.jpg", "grid/3.jpg", "small/1.jpg"}));
}

TEST(ResizeImages, FailedWriteKeepsTheSource) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  // The source is stored through the inner file system, and the fault covers only paths with
  // "small/". The source may be removed only after the new picture is written; otherwise a full
  // disk would lose it.
  ASSERT_TRUE(memory.WriteFile("grid/a.jpg", Picture(8, 8)).ok());
  fs.FailWhen(FaultyFileSystem::Op::kWrite, "small/");
  EXPECT_FALSE(ResizeImages(fs, "grid", "small", "50").ok());
  EXPECT_EQ(memory.Files(), std::vector<std::string>{"grid/a.jpg"});
}

}  // namespace
}  // namespace dorvesta
