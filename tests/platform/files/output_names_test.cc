#include "platform/files/output_names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/paths.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;

// Turns a failure into text that matches no expected path, so a refused name shows its message in
// the comparison instead of an empty Result being dereferenced.
std::string Built(const Result<std::string>& path) {
  return path.ok() ? *path : "error: " + path.status().message();
}

TEST(OutputNames, JoinFolderAndNameOfEachOutput) {
  struct Case {
    std::string built;
    const char* expected;
  };
  const Case cases[] = {
      {Built(CandidateListPath("Consolidated", "25B0012345")), "Consolidated/25B0012345.txt"},
      // An empty folder is the working directory; a folder written with its
      // trailing separator gets no second one.
      {Built(CandidateListPath("", "25B1")), "25B1.txt"},
      {Built(CandidateListPath("C:\\Lab\\Lists\\", "25B1")), "C:\\Lab\\Lists\\25B1.txt"},
      {Built(EvidenceFilePath("Reports", "25B0012448")), "Reports/25B0012448.cells.txt"},
      {Built(ReportPagePath("Reports/", "25B0012448")), "Reports/25B0012448.html"},
      {Built(ReportJsonPath("Reports", "25B0012448")), "Reports/25B0012448.json"},
      {Built(ReportFilePath("Reports", "index1", ".html")), "Reports/index1.html"},
      {ReportIndexPath("Reports/", ".json"), "Reports/index.json"},
      {Built(UploadPath("LIS", "", "25B1", 0)), "LIS/25B1_0.UPL"},
      {Built(UploadPath("LIS", "IM_", "25B1", 12)), "LIS/IM_25B1_12.UPL"},
      {Built(UploadPath("", "", "25B1", 3)), "25B1_3.UPL"},
      {PictureFileName("123", "A ", "PANEL C", "20240131101500"),
       "123_A PANEL C_20240131101500.JPG"},
      {PictureFileName("123", "", "", "20240131101500"), "123__20240131101500.JPG"},
      {BlankTypePictureFileName("123", "20240131101500"), "123__20240131101500.JPG"},
      {Built(PicturePath("Pictures/Grid", "123__1.JPG")), "Pictures/Grid/123__1.JPG"},
      // The resizer shows the pictures it takes in the laboratory's own form.
      {ResizeSourceFolder("Pictures/Grid"), "Pictures/Grid\\"},
      {ResizeSourcePath("Pictures/Grid", "a.jpg"), "Pictures/Grid\\a.jpg"},
      {ResizeSourcePath("C:\\Grid\\", "a.jpg"), "C:\\Grid\\a.jpg"},
      {ResizedPicturePath("Pictures/Resized", "a.jpg"), "Pictures/Resized/a.jpg"},
      {Built(HistoricalWorkbookPath("SURGISCREEN", "25B1")),
       "Historical_grid/SURGISCREEN_25B1.xls"},
      {Built(HistoricalWorkbookPath("PANEL C", "25B1")), "Historical_grid/PANEL C_25B1.xls"},
      {Built(PanelDocumentPath("GridSource", "8SS5512")), "GridSource/8SS5512.xml"},
      {Built(PanelDocumentPath("", "RC7310")), "RC7310.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// The std::function type lets lambdas around builders with different parameters share one table.
TEST(OutputNames, RefuseOutsideValuesThatCannotNameAFile) {
  using Builder = std::function<Result<std::string>(std::string_view)>;
  struct Kind {
    const char* name;
    const char* what;  // how the message names the value
    Builder build;
  };
  // Each lambda fills the other arguments with acceptable values, so only the value under test can
  // cause the refusal. The workbook path is listed twice because both its sample and its panel
  // type are checked, and the message has to name the one at fault.
  const Kind kinds[] = {
      {"candidate list", "sample identifier",
       [](std::string_view v) { return CandidateListPath("Consolidated", v); }},
      {"evidence file", "sample identifier",
       [](std::string_view v) { return EvidenceFilePath("Reports", v); }},
      {"report page", "sample identifier",
       [](std::string_view v) { return ReportPagePath("Reports", v); }},
      {"report data", "sample identifier",
       [](std::string_view v) { return ReportJsonPath("Reports", v); }},
      {"upload", "sample identifier",
       [](std::string_view v) { return UploadPath("LIS", "IM", v, 0); }},
      {"workbook of a sample", "sample identifier",
       [](std::string_view v) { return HistoricalWorkbookPath("PANEL C", v); }},
      {"workbook of a type", "panel type",
       [](std::string_view v) { return HistoricalWorkbookPath(v, "25B1"); }},
      {"panel document", "kit identifier",
       [](std::string_view v) { return PanelDocumentPath("GridSource", v); }},
  };
  // One character over the limit; the check at the end of the loop uses exactly the limit, so the
  // boundary is held from both sides.
  const std::string too_long(kMaxNamePartCharacters + 1, 'A');
  for (const Kind& kind : kinds) {
    // CON is a reserved device name on Windows, and a colon there marks a drive or a stream. The
    // separators and ".." would lead to another folder.
    for (const std::string& bad :
         {std::string("CON"), std::string("a/b"), std::string("a\\b"), std::string(".."),
          std::string("..\\x"), std::string(""), std::string("C:x"), too_long}) {
      const Result<std::string> path = kind.build(bad);
      // The streamed operands are evaluated only when the assertion fails, which is when the path
      // is ok, so dereferencing it here is valid.
      ASSERT_FALSE(path.ok()) << kind.name << ": " << bad << " gave " << *path;
      EXPECT_EQ(path.status().code(), StatusCode::kInvalid) << kind.name << ": " << bad;
      EXPECT_THAT(path.status().message(), HasSubstr(kind.what)) << kind.name;
    }
    // The longest value allowed still names a file.
    EXPECT_TRUE(kind.build(std::string(kMaxNamePartCharacters, 'A')).ok()) << kind.name;
  }
}

TEST(OutputNames, NoSampleReportIsTheIndex) {
  for (const char* sample : {"index", "INDEX", "Index"}) {
    const Result<std::string> path = ReportPagePath("Reports", sample);
    EXPECT_EQ(path.status().code(), StatusCode::kInvalid) << sample;
    EXPECT_THAT(path.status().message(), HasSubstr("sample identifier")) << sample;
  }
}

TEST(OutputNames, PictureNameIsCheckedWhole) {
  // The 4 is the length of ".JPG", so this name has exactly the permitted number of characters and
  // adding "X" takes it one over.
  const std::string longest = std::string(kMaxFileNameCharacters - 4, 'A') + ".JPG";
  EXPECT_TRUE(PicturePath("grid", longest).ok());
  // LPT1 stays a reserved device name on Windows even with an extension, so the name has to be
  // refused although it ends in .JPG.
  for (const std::string& bad : {longest + "X", std::string("../keep.JPG"), std::string("a/b.JPG"),
                                 std::string("C:x.JPG"), std::string("LPT1.JPG")}) {
    const Result<std::string> path = PicturePath("grid", bad);
    EXPECT_EQ(path.status().code(), StatusCode::kInvalid) << bad;
    EXPECT_THAT(path.status().message(), HasSubstr("picture file name")) << bad;
  }
}

// Where a sample identifier stands in each output's name, and what makes
// another sample's output its twin: the same identifier but for letter case,
// ended by "." or "_".
TEST(SampleOutputIndex, FindsTheOtherSpellingOfASampleInEveryKindOfOutputName) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> heads;
    std::string OID;
    std::string twin;  // its path; empty: none
  };
  const Case cases[] = {
      {{"24a0031590.txt"}, {""}, "24A0031590", "out/24a0031590.txt"},
      {{"24A0031590.txt"}, {""}, "24A0031590", ""},                      // the same sample
      {{"24a00315901.txt", "24a003159_x.JPG"}, {""}, "24A0031590", ""},  // other samples
      {{"24a003159.txt"}, {""}, "24A00315", ""},
      {{"24a0031590_ PANEL C_20250318091800.JPG"},
       {""},
       "24A0031590",
       "out/24a0031590_ PANEL C_20250318091800.JPG"},
      {{"PANEL C_24a0031590.xls", "SURGISCREEN_24B1.xls"},
       {"SURGISCREEN_", "PANEL C_"},
       "24A0031590",
       "out/PANEL C_24a0031590.xls"},
      {{"LIS24a0031590_0.UPL"}, {"lis"}, "24A0031590", "out/LIS24a0031590_0.UPL"},
      {{"24a0031590_0.UPL"}, {"LIS"}, "24A0031590", ""},  // without the upload prefix
      {{"éa1.html"}, {""}, "ÉA1", "out/éa1.html"},        // Windows folds these letters too
  };
  for (const Case& c : cases) {
    SampleOutputIndex index;
    index.AddFolder("out", c.names, c.heads);
    const std::optional<SampleOutputIndex::Twin> twin = index.FindTwin(c.OID);
    EXPECT_EQ(twin ? twin->path : "", c.twin) << c.OID << " among " << c.names[0];
  }
}

TEST(SampleOutputIndex, ASampleOnItsWayHasNoOutputYetButATwinAlready) {
  SampleOutputIndex index;
  index.AddSample("24A0031590");
  const std::optional<SampleOutputIndex::Twin> twin = index.FindTwin("24a0031590");
  ASSERT_TRUE(twin.has_value());
  EXPECT_EQ(twin->OID, "24A0031590");
  EXPECT_EQ(twin->path, "");
  EXPECT_FALSE(index.FindTwin("24A0031590").has_value());
}

}  // namespace
}  // namespace dorvesta
