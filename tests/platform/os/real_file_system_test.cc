// The contract of the machine's file system, on a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/os/env.h"

namespace dorvesta {
namespace {

class RealFileSystemTest : public ::testing::Test {
 protected:
  RealFileSystemTest() {
    std::random_device random;
    folder_ =
        (std::filesystem::temp_directory_path() / ("dorvesta-files-" + std::to_string(random())))
            .string();
    std::filesystem::create_directories(folder_);
  }
  ~RealFileSystemTest() override { std::filesystem::remove_all(folder_); }
  std::string At(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;
  RealFileSystem fs_;
};

TEST_F(RealFileSystemTest, ListsMatchesInNameOrderIgnoringCaseWithBothSeparators) {
  for (const char* name : {"b.JPG", "A.jpg", "c.jpg.part", "C.txt"}) {
    ASSERT_TRUE(fs_.WriteFile(folder_ + "\\" + name, "x").ok());
  }
  ASSERT_TRUE(fs_.CreateDirectory(At("d.jpg")).ok());
  Result<std::vector<DirEntry>> entries = fs_.List(folder_, "*.jpg");
  ASSERT_TRUE(entries.ok());
  std::vector<std::string> names;
  for (const DirEntry& entry : *entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.jpg", "b.JPG", "d.jpg"}));
  EXPECT_TRUE((*entries)[2].is_directory());
  EXPECT_EQ((*entries)[0].size, 1);

  Result<std::vector<std::string>> files = fs_.ListFileNames(folder_, "*.jpg");
  ASSERT_TRUE(files.ok());
  std::sort(files->begin(), files->end());
  EXPECT_EQ(*files, (std::vector<std::string>{"A.jpg", "b.JPG"}));  // no folder

  EXPECT_TRUE(fs_.List(At("missing"), "*").ok());
  EXPECT_EQ(fs_.ReadFile(At("missing.txt")).status().code(), StatusCode::kNotFound);
  EXPECT_EQ(fs_.Stat(At("missing.txt")).status().code(), StatusCode::kNotFound);
}

TEST_F(RealFileSystemTest, RenameReplacesAnExistingFileWhole) {
  ASSERT_TRUE(fs_.WriteFile(At("picture.JPG"), "the old picture").ok());
  ASSERT_TRUE(fs_.WriteFile(At("picture.JPG.part"), "new").ok());
  ASSERT_TRUE(fs_.Rename(At("picture.JPG.part"), At("picture.JPG")).ok());
  EXPECT_EQ(*fs_.ReadFile(At("picture.JPG")), "new");
  EXPECT_FALSE(fs_.FileExists(At("picture.JPG.part")));
  // Through the helper every output is written with.
  ASSERT_TRUE(WriteFileAtomically(fs_, At("picture.JPG"), "newer").ok());
  EXPECT_EQ(*fs_.ReadFile(At("picture.JPG")), "newer");
  EXPECT_EQ(fs_.List(folder_, "*")->size(), 1u);
}

TEST_F(RealFileSystemTest, ReadsBytesAsTheyAreAndAppends) {
  // Every byte value, a CR LF and the old end-of-file mark 0x1A among them.
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  bytes +=
      "\r\n\x1A"
      "after";
  ASSERT_TRUE(fs_.WriteFile(At("bytes.bin"), bytes).ok());
  EXPECT_EQ(*fs_.ReadFile(At("bytes.bin")), bytes);
  ASSERT_TRUE(fs_.AppendFile(At("bytes.bin"), "more").ok());
  EXPECT_EQ(*fs_.ReadFile(At("bytes.bin")), bytes + "more");
  const Result<FileInfo> info = fs_.Stat(At("bytes.bin"));
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->kind, FileKind::kRegular);
  EXPECT_EQ(info->size, static_cast<std::int64_t>(bytes.size() + 4));
}

TEST_F(RealFileSystemTest, KeepsNamesBeyondAscii) {
  // "Résultats €.txt" in UTF-8, as every name is held in the program.
  const std::string name = "R\xC3\xA9sultats \xE2\x82\xAC.txt";
  ASSERT_TRUE(fs_.CreateDirectory(At("\xC3\x89t\xC3\xA9")).ok());
  ASSERT_TRUE(fs_.WriteFile(At("\xC3\x89t\xC3\xA9/" + name), "x").ok());
  ASSERT_TRUE(WriteFileAtomically(fs_, At("\xC3\x89t\xC3\xA9/" + name), "y").ok());
  EXPECT_EQ(*fs_.ListFileNames(At("\xC3\x89t\xC3\xA9"), "*.TXT"), (std::vector<std::string>{name}));
  EXPECT_EQ(*fs_.ReadFile(At("\xC3\x89t\xC3\xA9/" + name)), "y");
#ifdef _WIN32
  // The same names spelled in Windows-1252 (a command line's code page),
  // and in another case: the same files.
  EXPECT_EQ(*fs_.ReadFile(At("\xC9t\xE9/r\xE9sultats \x80.TXT")), "y");
  ASSERT_TRUE(fs_.WriteFile(At("case.txt"), "first").ok());
  ASSERT_TRUE(fs_.WriteFile(At("Case.txt"), "second").ok());
  EXPECT_EQ(*fs_.ListFileNames(folder_, "case.txt"), (std::vector<std::string>{"case.txt"}));
  EXPECT_EQ(*fs_.ReadFile(At("CASE.TXT")), "second");
#endif
}

TEST_F(RealFileSystemTest, AFileItsWriterHoldsOpenIsNotReadOnWindows) {
  std::ofstream writer(At("RE1.tra"), std::ios::binary);
  writer << "<?xml" << std::flush;
  const Result<std::string> read = fs_.ReadFile(At("RE1.tra"));
#ifdef _WIN32
  // Windows knows who holds a file: its content is not final yet.
  EXPECT_EQ(read.status().code(), StatusCode::kBusy) << read.status().message();
#else
  // POSIX does not say; the intake sees the file change meanwhile instead.
  EXPECT_EQ(read.value_or(""), "<?xml");
#endif
  writer.close();
  EXPECT_EQ(fs_.ReadFile(At("RE1.tra")).value_or(""), "<?xml");
}

TEST_F(RealFileSystemTest, NeverReadsWhatIsNotARegularFile) {
  ASSERT_TRUE(fs_.CreateDirectory(At("RE1.tra")).ok());
  EXPECT_FALSE(fs_.ReadFile(At("RE1.tra")).ok());
#ifndef _WIN32
  // A FIFO named like a result file: refused at once, never waited on.
  ASSERT_EQ(::mkfifo(At("RE2.tra").c_str(), 0600), 0);
  EXPECT_EQ(fs_.ReadFile(At("RE2.tra")).status().code(), StatusCode::kIoError);
  EXPECT_EQ(fs_.Stat(At("RE2.tra"))->kind, FileKind::kOther);
  EXPECT_EQ(fs_.List(folder_, "RE2.tra")->at(0).kind, FileKind::kOther);
#endif
}

TEST_F(RealFileSystemTest, WholeWritesCreateTheirTemporaryFileAfreshNeverThroughALink) {
  // A new file is never one that is there already.
  ASSERT_TRUE(fs_.WriteFile(At("kept.txt"), "kept").ok());
  EXPECT_FALSE(fs_.WriteNewFile(At("kept.txt"), "new", FileSystem::Sync::kSynced).ok());
  EXPECT_EQ(fs_.ReadFile(At("kept.txt")).value_or(""), "kept");
  // A temporary file left by a crash does not stop the next write.
  ASSERT_TRUE(fs_.WriteFile(At("RE1.UPL.part"), "half an uplo").ok());
  ASSERT_TRUE(WriteFileAtomically(fs_, At("RE1.UPL"), "the upload").ok());
  EXPECT_EQ(fs_.ReadFile(At("RE1.UPL")).value_or(""), "the upload");
  EXPECT_FALSE(fs_.FileExists(At("RE1.UPL.part")));
  EXPECT_TRUE(fs_.SyncFile(At("RE1.UPL")).ok());
  EXPECT_TRUE(fs_.SyncFolder(folder_).ok());
  EXPECT_EQ(fs_.SyncFile(At("missing.txt")).code(), StatusCode::kNotFound);
#ifndef _WIN32
  // A link planted under the temporary name, to a file outside the folders
  // or to nothing: the output lands in its folder, the link's target is
  // untouched and nothing is created through it.
  const std::string outside = At("outside.txt");
  ASSERT_TRUE(fs_.WriteFile(outside, "not ours").ok());
  std::filesystem::create_symlink(outside, At("RE2.UPL.part"));
  std::filesystem::create_symlink(At("nowhere.txt"), At("RE3.JPG.part"));
  EXPECT_FALSE(fs_.WriteNewFile(At("RE3.JPG.part"), "x", FileSystem::Sync::kCached).ok());
  ASSERT_TRUE(WriteFileAtomically(fs_, At("RE2.UPL"), "the upload").ok());
  ASSERT_TRUE(WriteFileAtomically(fs_, At("RE3.JPG"), "the picture").ok());
  EXPECT_EQ(fs_.ReadFile(outside).value_or(""), "not ours");
  EXPECT_FALSE(fs_.FileExists(At("nowhere.txt")));
  EXPECT_EQ(fs_.ReadFile(At("RE2.UPL")).value_or(""), "the upload");
  EXPECT_EQ(fs_.ReadFile(At("RE3.JPG")).value_or(""), "the picture");
  EXPECT_FALSE(std::filesystem::is_symlink(At("RE2.UPL")));
#endif
}

}  // namespace
}  // namespace dorvesta
