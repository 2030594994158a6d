// The staged file system holds back the renames of whole-file writes until
// Commit(): through it a new file is seen at once, on the disk only after
// the commit, and in an order a power cut cannot turn into a bookkeeping
// file that names an output the disk lost, or an input deleted before its
// outputs are there.
#include "platform/files/staged_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/abandon.h"
#include "platform/files/file_system.h"
#include "platform/files/power_cut_file_system.h"

namespace dorvesta {
namespace {

using Strings = std::vector<std::string>;

// The temporary files left on the disk.
Strings Temporaries(const MemoryFileSystem& memory) {
  Strings found;
  for (const std::string& path : memory.Files()) {
    if (path.ends_with(".part")) found.push_back(path);
  }
  return found;
}

// What a name holds, or nullopt when there is no such file.
std::optional<std::string> Content(FileSystem& fs, const std::string& path) {
  Result<std::string> bytes = fs.ReadFile(path);
  if (!bytes.ok()) return std::nullopt;
  return *bytes;
}

std::string Shown(const std::optional<std::string>& content) {
  return content ? "\"" + *content + "\"" : "no file";
}

// A folder's listing in the order given: "name size id" for a file,
// "name/" for a folder.
Strings Listing(FileSystem& fs, std::string_view dir, std::string_view pattern) {
  const Result<std::vector<DirEntry>> entries = fs.List(dir, pattern);
  EXPECT_TRUE(entries.ok()) << entries.status().message();
  Strings listed;
  if (!entries.ok()) return listed;
  for (const DirEntry& entry : *entries) {
    listed.push_back(entry.is_directory() ? entry.name + "/"
                                          : entry.name + " " + std::to_string(entry.size) + " " +
                                                std::to_string(entry.file_id));
  }
  return listed;
}

// The names of a folder's files, sorted (they come in no particular order).
Strings FileNames(FileSystem& fs, std::string_view dir, std::string_view pattern) {
  Result<Strings> names = fs.ListFileNames(dir, pattern);
  EXPECT_TRUE(names.ok()) << names.status().message();
  if (!names.ok()) return {};
  std::sort(names->begin(), names->end());
  return *names;
}

TEST(StagedFileSystem, ShowsAWholeFileWriteAtOnceAndPutsItOnTheDiskAtTheCommit) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.WriteFile("Out/b.txt", "former b").ok());
  ASSERT_TRUE(memory.WriteFile("Out/C.txt", "c").ok());
  ASSERT_TRUE(memory.CreateDirectory("Out/d").ok());
  StagedFileSystem stage(memory);
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "new a").ok());
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/b.txt", "new bb").ok());

  // The disk holds the former files, and the new ones under temporary names.
  EXPECT_FALSE(memory.FileExists("Out/a.txt"));
  EXPECT_EQ(Content(memory, "Out/b.txt"), "former b");
  EXPECT_EQ(Temporaries(memory), (Strings{"Out/a.txt.part", "Out/b.txt.part"}));

  // Through the stage the new ones are there, and listed as the disk will
  // list them after the commit, without their temporary files.
  EXPECT_EQ(Content(stage, "Out/a.txt"), "new a");
  EXPECT_EQ(Content(stage, "Out/b.txt"), "new bb");
  EXPECT_TRUE(stage.FileExists("Out/a.txt"));
  const Result<FileInfo> a_info = stage.Stat("Out/a.txt");
  const Result<FileInfo> b_info = stage.Stat("Out/b.txt");
  ASSERT_TRUE(a_info.ok() && b_info.ok());
  EXPECT_EQ(b_info->size, 6);
  EXPECT_EQ(FileNames(stage, "Out", "*"), (Strings{"C.txt", "a.txt", "b.txt"}));
  const Strings patterns = {"*", "*.TXT", "a*", "?.txt", "*.part"};
  std::map<std::string, Strings> listed, names;
  for (const std::string& pattern : patterns) {
    listed[pattern] = Listing(stage, "Out", pattern);
    names[pattern] = FileNames(stage, "Out", pattern);
  }

  ASSERT_TRUE(stage.Commit().ok());
  EXPECT_EQ(Content(memory, "Out/a.txt"), "new a");
  EXPECT_EQ(Content(memory, "Out/b.txt"), "new bb");
  EXPECT_EQ(Temporaries(memory), Strings{});
  EXPECT_EQ(memory.Stat("Out/a.txt").value_or(FileInfo{}), *a_info);
  EXPECT_EQ(memory.Stat("Out/b.txt").value_or(FileInfo{}), *b_info);
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE("pattern " + pattern);
    EXPECT_EQ(listed[pattern], Listing(memory, "Out", pattern));
    EXPECT_EQ(names[pattern], FileNames(memory, "Out", pattern));
  }
}

TEST(StagedFileSystem, ANameWrittenAgainBeforeTheCommitGetsItsLastContent) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.WriteFile("Out/a.txt", "former").ok());
  StagedFileSystem stage(memory);
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "first").ok());

  // Between the write of the second version and its rename, the first one
  // is still the name's, and the new temporary file is a file of its own.
  ASSERT_TRUE(stage.WriteNewFile("Out/a.txt.part", "second", FileSystem::Sync::kSynced).ok());
  EXPECT_EQ(Content(stage, "Out/a.txt"), "first");
  EXPECT_EQ(FileNames(stage, "Out", "*"), (Strings{"a.txt", "a.txt.part"}));
  ASSERT_TRUE(stage.Rename("Out/a.txt.part", "Out/a.txt").ok());
  EXPECT_EQ(Content(stage, "Out/a.txt"), "second");

  ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "third").ok());
  EXPECT_EQ(Content(stage, "Out/a.txt"), "third");
  EXPECT_EQ(FileNames(stage, "Out", "*"), Strings{"a.txt"});
  EXPECT_EQ(Content(memory, "Out/a.txt"), "former");

  ASSERT_TRUE(stage.Commit().ok());
  EXPECT_EQ(Content(memory, "Out/a.txt"), "third");
  EXPECT_EQ(memory.Files(), Strings{"Out/a.txt"});
}

// Outputs in two folders, a bookkeeping file that names them, and the input
// they came from, deleted once they are written.
struct Output {
  std::string path;
  std::optional<std::string> former;  // none: a new name
  std::string written;
};
const std::vector<Output>& Outputs() {
  static const std::vector<Output> outputs = {
      {"Out1/a.txt", "a0", "a1"}, {"Out1/b.txt", std::nullopt, "b1"}, {"Out2/c.txt", "c0", "c1"}};
  return outputs;
}
const Output kBookkeeping = {"Books/j.txt", "j0", "j1"};
constexpr char kInput[] = "In/r.txt";

void PrepareDisk(MemoryFileSystem& memory) {
  for (const Output& file : Outputs()) {
    if (file.former) {
      ASSERT_TRUE(memory.WriteFile(file.path, *file.former).ok());
    }
  }
  ASSERT_TRUE(memory.WriteFile(kBookkeeping.path, *kBookkeeping.former).ok());
  ASSERT_TRUE(memory.WriteFile(kInput, "input").ok());
}

// The bookkeeping is written before the last outputs, and one output twice.
void WriteOutputsThenDeleteTheInput(FileSystem& fs) {
  StagedFileSystem stage(fs, "Books");
  IgnoreFailure(WriteFileAtomically(stage, Outputs()[0].path, "a draft"));
  IgnoreFailure(WriteFileAtomically(stage, kBookkeeping.path, kBookkeeping.written));
  for (const Output& file : Outputs()) {
    IgnoreFailure(WriteFileAtomically(stage, file.path, file.written));
  }
  IgnoreFailure(stage.RemoveFile(kInput));
  IgnoreFailure(stage.Commit());
}

TEST(StagedFileSystem, APowerCutLeavesEachNameWholeAndTheBookkeepingAndTheInputInStep) {
  MemoryFileSystem counted_memory;
  PrepareDisk(counted_memory);
  PowerCutFileSystem counted(counted_memory);
  WriteOutputsThenDeleteTheInput(counted);
  const int changes = counted.changes();
  ASSERT_FALSE(counted_memory.FileExists(kInput));
  for (const Output& file : Outputs()) EXPECT_EQ(Content(counted_memory, file.path), file.written);
  EXPECT_EQ(Content(counted_memory, kBookkeeping.path), kBookkeeping.written);
  EXPECT_EQ(Temporaries(counted_memory), Strings{});

  for (const auto unsynced :
       {PowerCutFileSystem::Unsynced::kAllLost, PowerCutFileSystem::Unsynced::kDeletionsToo}) {
    for (int cut = 1; cut <= changes + 1; ++cut) {
      SCOPED_TRACE(
          "power cut before change " + std::to_string(cut) + " of " + std::to_string(changes) +
          (unsynced == PowerCutFileSystem::Unsynced::kDeletionsToo ? ", unsynced deletions done"
                                                                   : ""));
      MemoryFileSystem memory;
      PrepareDisk(memory);
      PowerCutFileSystem fs(memory);
      fs.CutPowerBefore(cut);
      WriteOutputsThenDeleteTheInput(fs);
      fs.RestoreAfterPowerCut(unsynced);

      bool outputs_new = true;
      for (const Output& file : Outputs()) {
        const std::optional<std::string> now = Content(memory, file.path);
        EXPECT_TRUE(now == file.former || now == file.written) << file.path << ": " << Shown(now);
        outputs_new &= now == file.written;
      }
      const std::optional<std::string> books = Content(memory, kBookkeeping.path);
      EXPECT_TRUE(books == kBookkeeping.former || books == kBookkeeping.written) << Shown(books);
      if (books == kBookkeeping.written) {
        EXPECT_TRUE(outputs_new);
      }
      if (!memory.FileExists(kInput)) {
        EXPECT_TRUE(outputs_new && books == kBookkeeping.written);
      }
    }
  }
}

TEST(StagedFileSystem, CommitsWhatIsHeldBeforeAChangeThatReachesTheDiskAtOnce) {
  struct Case {
    const char* name;
    std::function<Status(FileSystem&)> change;
    std::string changed;  // the path the change reaches the disk by
    std::string held;     // where the held file is after it
  };
  const std::vector<Case> cases = {
      {"deletion of a file", [](FileSystem& fs) { return fs.RemoveFile("In/r.txt"); }, "In/r.txt",
       "Out/a.txt"},
      {"in-place write", [](FileSystem& fs) { return fs.WriteFile("In/r.txt", "x"); }, "In/r.txt",
       "Out/a.txt"},
      {"append", [](FileSystem& fs) { return fs.AppendFile("Log/log.txt", "line\n"); },
       "Log/log.txt", "Out/a.txt"},
      {"new file under its own name",
       [](FileSystem& fs) { return fs.WriteNewFile("In/n.txt", "n", FileSystem::Sync::kCached); },
       "In/n.txt", "Out/a.txt"},
      {"rename of a file on the disk",
       [](FileSystem& fs) { return fs.Rename("In/r.txt", "In/r.old"); }, "In/r.old", "Out/a.txt"},
      {"rename of the held name",
       [](FileSystem& fs) { return fs.Rename("Out/a.txt", "Out/z.txt"); }, "Out/z.txt",
       "Out/z.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    ASSERT_TRUE(memory.WriteFile("In/r.txt", "input").ok());
    ASSERT_TRUE(memory.WriteFile("Log/log.txt", "").ok());
    PowerCutFileSystem fs(memory);
    StagedFileSystem stage(fs);
    ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "new a").ok());
    ASSERT_FALSE(memory.FileExists("Out/a.txt"));

    ASSERT_TRUE(c.change(stage).ok());
    EXPECT_EQ(Content(memory, c.held), "new a");
    EXPECT_EQ(Temporaries(memory), Strings{});
    // The held file's name was on the disk, its folder synced, before.
    const Strings changed = fs.changed_paths();
    const auto folder_synced = std::find(changed.begin(), changed.end(), "Out");
    const auto change = std::find(changed.rbegin(), changed.rend(), c.changed);
    ASSERT_NE(change, changed.rend());
    EXPECT_LT(folder_synced - changed.begin(), changed.rend() - change - 1);
  }
}

TEST(StagedFileSystem, RemovesAHeldNameAndCommitsNothingForANameThatIsNotThere) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.WriteFile("Out/b.txt", "former b").ok());
  PowerCutFileSystem fs(memory);
  StagedFileSystem stage(fs);
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "new a").ok());
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/b.txt", "new b").ok());

  // A missing name, and the temporary file of a held one: nothing to delete.
  const int changes = fs.changes();
  for (const char* path : {"Out/missing.txt", "Elsewhere/x.txt", "Out/a.txt.part"}) {
    EXPECT_EQ(stage.RemoveFile(path).code(), StatusCode::kNotFound) << path;
  }
  EXPECT_EQ(fs.changes(), changes);
  EXPECT_FALSE(memory.FileExists("Out/a.txt"));
  EXPECT_EQ(Content(stage, "Out/a.txt"), "new a");

  // A held name goes, and the former file under it too.
  ASSERT_TRUE(stage.RemoveFile("Out/b.txt").ok());
  EXPECT_FALSE(stage.FileExists("Out/b.txt"));
  EXPECT_FALSE(memory.FileExists("Out/b.txt"));
  EXPECT_EQ(Content(memory, "Out/a.txt"), "new a");
  ASSERT_TRUE(stage.RemoveFile("Out/a.txt").ok());
  EXPECT_EQ(memory.Files(), Strings{});

  // The deletions' folder is synced at the commit; then nothing is left to do,
  // which costs nothing.
  ASSERT_TRUE(stage.Commit().ok());
  EXPECT_EQ(fs.changed_paths().back(), "Out");
  const int settled = fs.changes();
  ASSERT_TRUE(stage.Commit().ok());
  EXPECT_EQ(fs.changes(), settled);
}

TEST(StagedFileSystem, AFailedCommitKeepsTheInputLeavesNoTemporaryFileAndShowsTheDisk) {
  struct Case {
    const char* name;
    FaultyFileSystem::Op op;
    const char* path_part;
  };
  const Case cases[] = {
      {"sync of an output's bytes", FaultyFileSystem::Op::kSync, "Out2/c.txt.part"},
      {"rename of an output", FaultyFileSystem::Op::kRename, "Out2/c.txt"},
      {"sync of the bookkeeping's bytes", FaultyFileSystem::Op::kSync, "Books/j.txt.part"},
      {"rename of the bookkeeping", FaultyFileSystem::Op::kRename, "Books/j.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    PrepareDisk(memory);
    PowerCutFileSystem disk(memory);
    FaultyFileSystem faulty(disk);
    faulty.FailWhen(c.op, c.path_part);
    StagedFileSystem stage(faulty, "Books");
    for (const Output& file : Outputs()) {
      ASSERT_TRUE(WriteFileAtomically(stage, file.path, file.written).ok());
    }
    ASSERT_TRUE(WriteFileAtomically(stage, kBookkeeping.path, kBookkeeping.written).ok());

    const Status deleted = stage.RemoveFile(kInput);
    EXPECT_NE(deleted.message().find("injected fault"), std::string::npos) << deleted.message();
    EXPECT_TRUE(memory.FileExists(kInput));
    EXPECT_EQ(Temporaries(memory), Strings{});
    bool outputs_new = true;
    for (const Output& file : Outputs()) {
      EXPECT_EQ(Content(stage, file.path), Content(memory, file.path)) << file.path;
      EXPECT_EQ(stage.FileExists(file.path), memory.FileExists(file.path)) << file.path;
      outputs_new &= Content(memory, file.path) == file.written;
    }
    EXPECT_EQ(Content(stage, kBookkeeping.path), Content(memory, kBookkeeping.path));
    if (Content(memory, kBookkeeping.path) == kBookkeeping.written) {
      EXPECT_TRUE(outputs_new);
    }
    for (const char* folder : {"Out1", "Out2", "Books"}) {
      EXPECT_EQ(Listing(stage, folder, "*"), Listing(memory, folder, "*")) << folder;
    }

    // The next call syncs the folders of the renames made: a power cut then
    // loses none of them.
    faulty.ClearFaults();
    ASSERT_TRUE(stage.Commit().ok());
    const Strings files = memory.Files();
    std::map<std::string, std::optional<std::string>> before;
    for (const std::string& path : files) before[path] = Content(memory, path);
    disk.RestoreAfterPowerCut();
    EXPECT_EQ(memory.Files(), files);
    for (const std::string& path : files) EXPECT_EQ(Content(memory, path), before[path]) << path;
  }
}

TEST(StagedFileSystem, RefusesARenameTheDiskWouldRefuseWhenItIsMadeAndCommitsTheOthers) {
  struct Case {
    const char* name;
    std::function<Status(MemoryFileSystem&, FileSystem&)> rename;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"onto a folder",
       [](MemoryFileSystem& memory, FileSystem& stage) {
         EXPECT_TRUE(memory.CreateDirectory("Out/a.txt").ok());
         return WriteFileAtomically(stage, "Out/a.txt", "x");
       },
       "it is a folder"},
      {"of a file that is not there",
       [](MemoryFileSystem&, FileSystem& stage) {
         return stage.Rename("Out/gone.txt.part", "Out/a.txt");
       },
       "no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    StagedFileSystem stage(memory);
    ASSERT_TRUE(WriteFileAtomically(stage, "Out/b.txt", "b").ok());
    const Status renamed = c.rename(memory, stage);
    EXPECT_NE(renamed.message().find(c.error), std::string::npos) << renamed.message();
    EXPECT_FALSE(stage.FileExists("Out/a.txt"));
    ASSERT_TRUE(stage.Commit().ok());
    EXPECT_EQ(memory.Files(), Strings{"Out/b.txt"});  // no temporary file left
    EXPECT_FALSE(memory.FileExists("Out/a.txt"));
  }
}

// Runs a hook once after a listing is read, and once before a commit syncs
// its folders (after its renames).
class HookedFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::function<void()> after_list;
  std::function<void()> before_folder_syncs;

  Result<std::vector<DirEntry>> List(std::string_view dir, std::string_view pattern) override {
    Result<std::vector<DirEntry>> entries = base().List(dir, pattern);
    if (after_list) std::exchange(after_list, nullptr)();
    return entries;
  }
  Status SyncFolders(const std::vector<std::string>& paths) override {
    if (before_folder_syncs) std::exchange(before_folder_syncs, nullptr)();
    return base().SyncFolders(paths);
  }
};

TEST(StagedFileSystem, ListsAFileThatACommitOnAnotherThreadRenamesWhileTheFolderIsListed) {
  MemoryFileSystem memory;
  HookedFileSystem hooked(memory);
  StagedFileSystem stage(hooked);
  ASSERT_TRUE(WriteFileAtomically(stage, "Out/a.txt", "new a").ok());
  // The folder is read before the commit's renames, and what is held is
  // looked at after them, while the commit is still under way.
  std::promise<void> renamed, listed;
  std::thread committer;
  hooked.before_folder_syncs = [&] {
    renamed.set_value();
    listed.get_future().wait();
  };
  hooked.after_list = [&] {
    committer = std::thread([&] { EXPECT_TRUE(stage.Commit().ok()); });
    renamed.get_future().wait();
  };
  const Strings during = Listing(stage, "Out", "*");
  listed.set_value();
  committer.join();
  EXPECT_EQ(during, Listing(memory, "Out", "*"));
  EXPECT_EQ(FileNames(memory, "Out", "*"), Strings{"a.txt"});
}

TEST(StagedFileSystem, FindsAHeldNameSpelledInAnotherCaseWhereNamesIgnoreCase) {
  MemoryFileSystem memory(nullptr, NameCase::kIgnored);
  ASSERT_TRUE(memory.WriteFile("Out/case.txt", "former").ok());
  StagedFileSystem stage(memory);
  ASSERT_TRUE(WriteFileAtomically(stage, "OUT/Case.TXT", "new").ok());
  ASSERT_TRUE(WriteFileAtomically(stage, "out/CASE.txt", "newer").ok());  // the same name

  for (const char* spelled : {"Out/case.txt", "OUT/CASE.TXT", "out/Case.Txt"}) {
    SCOPED_TRACE(spelled);
    EXPECT_EQ(Content(stage, spelled), "newer");
    EXPECT_TRUE(stage.FileExists(spelled));
    EXPECT_EQ(stage.Stat(spelled).value_or(FileInfo{}).size, 5);
  }
  EXPECT_EQ(Content(memory, "Out/case.txt"), "former");
  const Strings listed = Listing(stage, "out", "*");
  const Strings names = FileNames(stage, "OUT", "*.txt");

  ASSERT_TRUE(stage.Commit().ok());
  EXPECT_EQ(memory.Files(), Strings{"out/CASE.txt"});
  EXPECT_EQ(Content(memory, "Out/case.txt"), "newer");
  EXPECT_EQ(listed, Listing(memory, "out", "*"));
  EXPECT_EQ(names, FileNames(memory, "OUT", "*.txt"));
}

}  // namespace
}  // namespace dorvesta
