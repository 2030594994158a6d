// Starting an assistant on a file system in memory: the example
// workspace's reference files, and start-up with a given config.ini.
#ifndef DORVESTA_TESTS_CORE_ASSISTANT_ON_MEMORY_H_
#define DORVESTA_TESTS_CORE_ASSISTANT_ON_MEMORY_H_

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/assistant.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"

namespace dorvesta {

inline void CopyExampleFile(FileSystem& to, const std::string& example_path,
                            const std::string& target) {
  RealFileSystem real;
  Result<std::string> bytes =
      real.ReadFile(std::string(DORVESTA_SOURCE_DIR) + "/examples/workspace/" + example_path);
  ASSERT_TRUE(bytes.ok()) << bytes.status().message();
  ASSERT_TRUE(to.WriteFile(target, *bytes).ok());
}

inline void CopyReferenceFiles(FileSystem& to) {
  for (const char* name : {"Code programme.xls", "ag.aes", "sequence.txt"}) {
    CopyExampleFile(to, name, name);
  }
}

// Runs start-up for an executable "bin/dorvesta" whose config.ini holds
// `config` (no config.ini at all when nullopt).
inline std::unique_ptr<Assistant> StartAssistant(FileSystem& fs, const Clock& clock,
                                                 UserInterface& ui,
                                                 const std::optional<std::string>& config) {
  if (config) {
    EXPECT_TRUE(fs.WriteFile("bin/config.ini", *config).ok());
  }
  Assistant::Environment env;
  env.fs = &fs;
  env.clock = &clock;
  env.ui = &ui;
  env.executable_path = "bin/dorvesta";
  auto assistant = std::make_unique<Assistant>(env);
  assistant->FormCreate();
  return assistant;
}

}  // namespace dorvesta

#endif  // DORVESTA_TESTS_CORE_ASSISTANT_ON_MEMORY_H_
