// Notifications of the files that change in watched folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/os/env.h"

namespace dorvesta {
namespace {

TEST(FolderWatch, TellsOfTheFilesOfItsPatternOnly) {
  std::random_device random;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dorvesta-watch-" + std::to_string(random()));
  std::filesystem::create_directories(folder / "in");
  std::filesystem::create_directories(folder / "data");
  const std::string in = (folder / "in").string(), data = (folder / "data").string();
  Env& env = Env::Default();
  Result<std::unique_ptr<FolderWatch>> watch =
      env.WatchFolders({{in, "*.tra"}, {data, "*.dat"}, {in, "*.dat"}});
  ASSERT_TRUE(watch.ok()) << watch.status().message();
  FolderWatch& changes = **watch;
  EXPECT_FALSE(changes.WaitForChange(0));

  RealFileSystem fs;
  ASSERT_TRUE(fs.WriteFile(in + "/notes.txt", "x").ok());
  ASSERT_TRUE(fs.WriteFile(data + "/RE1.tra", "x").ok());  // not a name of that folder
  EXPECT_FALSE(changes.WaitForChange(200));
  // Written, then renamed in; the same folder under two patterns.
  for (const std::string& path : {in + "/RE1.tra", in + "/8SS5512.dat", data + "/8SS5512.dat"}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(WriteFileAtomically(fs, path, "<?xml").ok());
    EXPECT_TRUE(changes.WaitForChange(5000));
    while (changes.WaitForChange(100)) {
    }
  }
  EXPECT_FALSE(env.WatchFolders({{(folder / "missing").string(), "*"}}).ok());
  watch->reset();
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace dorvesta
