/*
 * Checks how the data of a result file become the texts of the labels and the input of an upload.
 * Dates arrive as plain digits and are cut by position, which decides how short or empty ones
 * look. The upload takes its own time from the clock, apart from the result's date.
 */
#include "core/result_labels.h"

#include <gtest/gtest.h>

namespace dorvesta {
namespace {

TEST(ResultLabels, ShowDatesDayFirstAndKeepTheLastResultDate) {
  ResultFileData data;
  data.NP = "MÜLLER";
  data.PP = "SOPHIE";
  data.BD = "19910730";
  data.PID = "P1";
  data.OID = "25B1";
  data.RDT = "20250318091800";
  data.ABO = "O";
  data.RH = "-";
  data.KELL = "Kell: NEG";
  const ResultLabels labels = ResultLabelsOf(data, "01/01/2025 00:00:00");
  EXPECT_EQ(labels.BDate_Lb, "30/07/1991");
  EXPECT_EQ(labels.ResDate_Lb, "18/03/2025 09:18:00");
  // Each of the three parts is followed by a blank, the last one too.
  EXPECT_EQ(labels.Result_Lb, "O - Kell: NEG ");
  EXPECT_EQ(labels.PName_Lb + labels.PFName_Lb + labels.PID_Lb + labels.SID_Lb,
            "MÜLLERSOPHIEP125B1");

  data.RDT.clear();
  data.BD.clear();
  const ResultLabels without = ResultLabelsOf(data, "01/01/2025 00:00:00");
  // With no result date the label keeps the text passed in, and an empty birth date stays empty
  // instead of showing bare slashes.
  EXPECT_EQ(without.ResDate_Lb, "01/01/2025 00:00:00");
  EXPECT_EQ(without.BDate_Lb, "");
}

TEST(ResultLabels, DigitDatesKeepTheirPlacesWhenShort) {
  // Year and month are there, the day is not: its place stays empty and the separators remain.
  EXPECT_EQ(FormatBirthDate("199107"), "/07/1991");
  EXPECT_EQ(FormatResultDate("202503181"), "18/03/2025 1::");
  EXPECT_EQ(FormatResultDate(""), "// ::");
}

TEST(ResultLabels, TheUploadCopiesTheFileAndTheSettings) {
  ResultFileData data;
  data.PID = "P1";
  data.NP = "A";
  data.PP = "B";
  data.BD = "19910730";
  data.OID = "25B1";
  data.RDT = "20250318091800";
  data.tempstr = "25B1_ PANEL C_20250318091800.JPG";
  Config config;
  config.InfoToLis = "LIS";
  config.InfoToLisPrefix = "UP";
  config.JNumber = "J1";
  const UploadInput input =
      UploadInputOf(data, config, " PANEL C", FromCivil({2026, 3, 14, 12, 0, 5}));
  // The moment given by the caller, not the result's date in RDT.
  EXPECT_EQ(input.Timestamp, "20260314120005");
  EXPECT_EQ(input.InfoToLis + input.InfoToLisPrefix + input.JNumber, "LISUPJ1");
  EXPECT_EQ(input.PID + input.NP + input.PP + input.BD + input.OID + input.RDT,
            "P1AB1991073025B120250318091800");
  EXPECT_EQ(input.type_label, " PANEL C");
  EXPECT_EQ(input.tempstr, data.tempstr);
  EXPECT_EQ(input.SX, "");
}

}  // namespace
}  // namespace dorvesta
