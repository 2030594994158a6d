// Result files for tests, written from descriptions with the panel
// documents of the example workspace (GridSource).
#ifndef DORVESTA_TESTS_ANALYSIS_EXAMPLE_RESULT_FILES_H_
#define DORVESTA_TESTS_ANALYSIS_EXAMPLE_RESULT_FILES_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "panel/panel_document.h"
#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "platform/text/codepage.h"
#include "testing/result_file_writer.h"

namespace dorvesta {

inline Result<PanelDocument> ExamplePanelDocument(const std::string& kit) {
  RealFileSystem fs;
  DV_ASSIGN_OR_RETURN(const std::string bytes,
                      fs.ReadFile(std::string(DORVESTA_SOURCE_DIR) +
                                  "/examples/workspace/GridSource/" + kit + ".xml"));
  return ReadPanelDocument(DecodeFileText(bytes));
}

// The bytes of the result file `description` describes; an empty text (and
// a test failure) when it cannot be made.
inline std::string ExampleResultFile(std::string_view description) {
  Result<std::string> file = MakeResultFile(description, ExamplePanelDocument);
  EXPECT_TRUE(file.ok()) << file.status().message();
  return file.value_or("");
}

}  // namespace dorvesta

#endif  // DORVESTA_TESTS_ANALYSIS_EXAMPLE_RESULT_FILES_H_
