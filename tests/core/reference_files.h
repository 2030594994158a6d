// The example workspace's reference files, copied into a file system in
// memory so that start-up can load its tables.
#ifndef DORVESTA_TESTS_CORE_REFERENCE_FILES_H_
#define DORVESTA_TESTS_CORE_REFERENCE_FILES_H_

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"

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

}  // namespace dorvesta

#endif  // DORVESTA_TESTS_CORE_REFERENCE_FILES_H_
