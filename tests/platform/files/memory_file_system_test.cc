// The in-memory file system compares names as the system it stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace dorvesta {
namespace {

std::vector<std::string> Names(MemoryFileSystem& fs, const std::string& dir) {
  const Result<std::vector<DirEntry>> entries = fs.List(dir, "*");
  EXPECT_TRUE(entries.ok()) << entries.status().message();
  std::vector<std::string> names;
  if (entries.ok()) {
    for (const DirEntry& entry : *entries) names.push_back(entry.name);
  }
  return names;
}

TEST(MemoryFileSystem, NamesIgnoringCaseAreOneFileThatKeepsItsSpelling) {
  MemoryFileSystem fs(nullptr, NameCase::kIgnored);
  ASSERT_TRUE(fs.WriteFile("Out/case.txt", "first").ok());
  ASSERT_TRUE(fs.WriteFile("OUT\\Case.txt", "second").ok());  // replaces it
  EXPECT_EQ(*fs.ReadFile("out/CASE.TXT"), "second");
  EXPECT_EQ(Names(fs, "out"), (std::vector<std::string>{"case.txt"}));
  EXPECT_EQ(Names(fs, ""), (std::vector<std::string>{"Out"}));
  EXPECT_TRUE(fs.DirectoryExists("oUt"));
  EXPECT_FALSE(fs.CreateDirectory("OUT").ok());

  // Writing under a temporary name and renaming, as every output is written,
  // gives the file the new spelling and leaves one file.
  ASSERT_TRUE(WriteFileAtomically(fs, "Out/CASE.txt", "third").ok());
  EXPECT_EQ(Names(fs, "Out"), (std::vector<std::string>{"CASE.txt"}));
  EXPECT_EQ(fs.Files(), (std::vector<std::string>{"Out/CASE.txt"}));
  ASSERT_TRUE(fs.AppendFile("out/case.TXT", "!").ok());
  EXPECT_EQ(*fs.ReadFile("Out/CASE.txt"), "third!");

  // Accented letters too.
  ASSERT_TRUE(fs.WriteFile("\xC3\x89T\xC3\x89.txt", "x").ok());  // ÉTÉ
  EXPECT_TRUE(fs.FileExists("\xC3\xA9t\xC3\xA9.txt"));           // été
  ASSERT_TRUE(fs.RemoveFile("\xC3\xA9t\xC3\xA9.TXT").ok());
  EXPECT_FALSE(fs.FileExists("\xC3\x89T\xC3\x89.txt"));
}

TEST(MemoryFileSystem, ExactNamesAreDifferentFiles) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.WriteFile("Out/case.txt", "first").ok());
  ASSERT_TRUE(fs.WriteFile("Out/Case.txt", "second").ok());
  EXPECT_EQ(*fs.ReadFile("Out/case.txt"), "first");
  EXPECT_FALSE(fs.FileExists("out/case.txt"));
  EXPECT_EQ(Names(fs, "Out"), (std::vector<std::string>{"Case.txt", "case.txt"}));
}

}  // namespace
}  // namespace dorvesta
