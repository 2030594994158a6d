#include "lis/lis_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/output_names.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

// Common starting values; a test changes only the fields it is about. The type label begins with a
// blank, which is why the result record reads "IM PANEL C".
UploadInput Input() {
  UploadInput in;
  in.InfoToLis = "lis";
  in.InfoToLisPrefix = "VIS_";
  in.JNumber = "J60009876";
  in.Timestamp = "20250314101530";
  in.PID = "P7701234";
  in.NP = "MARTIN";
  in.PP = "CLAIRE";
  in.BD = "19790915";
  in.OID = "25B0012345";
  in.RDT = "20250314094500";
  in.type_label = " PANEL C";
  in.tempstr = "25B0012345_ PANEL C_20250314094500.JPG";
  return in;
}

// Line ends, empty fields and fixed texts all count. The birth date gets "000000" appended as its
// time, so an empty date leaves just these six zeros in the field.
TEST(UploadRecords, AreWrittenByteForByte) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(UploadInput&);
    std::string expected;
  };
  const Case cases[] = {
      {"eight-digit birth date", [](UploadInput&) {},
       "H|\\^&|||OCD^VISION^5.12.8.46686^J60009876|||||||P|LIS2-A|20250314101530\r\n"
       "P|1|P7701234|||MARTIN^CLAIRE||19790915000000||||||||||||||||||||||||||\r\n"
       "O|1|25B0012345||PANEL|N|20250314094500|||||||||CENTBLOOD|||||||20200619154819|||F|||||\r\n"
       "R|1|IM PANEL C|25B0012345_ PANEL C_20250314094500.JPG|||||F||Automatic|||J60009876\r\n"
       "L||\r\n"},
      {"empty birth date", [](UploadInput& in) { in.BD.clear(); },
       "H|\\^&|||OCD^VISION^5.12.8.46686^J60009876|||||||P|LIS2-A|20250314101530\r\n"
       "P|1|P7701234|||MARTIN^CLAIRE||000000||||||||||||||||||||||||||\r\n"
       "O|1|25B0012345||PANEL|N|20250314094500|||||||||CENTBLOOD|||||||20200619154819|||F|||||\r\n"
       "R|1|IM PANEL C|25B0012345_ PANEL C_20250314094500.JPG|||||F||Automatic|||J60009876\r\n"
       "L||\r\n"},
      {"delimiters in values are escaped",
       [](UploadInput& in) {
         in.NP = "DUPONT|DURAND";
         in.PP = "A^B";
         in.PID = "P\\1&2";
         in.type_label = "RAI +  SURGISCREEN";
         in.JNumber = "J&1";
       },
       "H|\\^&|||OCD^VISION^5.12.8.46686^J&E&1|||||||P|LIS2-A|20250314101530\r\n"
       "P|1|P&R&1&E&2|||DUPONT&F&DURAND^A&S&B||19790915000000||||||||||||||||||||||||||\r\n"
       "O|1|25B0012345||PANEL|N|20250314094500|||||||||CENTBLOOD|||||||20200619154819|||F|||||\r\n"
       "R|1|IMRAI +  SURGISCREEN|25B0012345_ PANEL "
       "C_20250314094500.JPG|||||F||Automatic|||J&E&1\r\n"
       "L||\r\n"},
  };
  for (const Case& c : cases) {
    UploadInput in = Input();
    c.change(in);
    EXPECT_EQ(BuildUploadRecords(in), c.expected) << c.name;
  }
}

// Escaping is one pass over the input. Replacing one delimiter after another could escape the
// ampersands of sequences just made, turning "|" into "&E&F&E&". Text that already looks like a
// sequence is data and is escaped as well.
TEST(UploadRecords, EscapeEachDelimiterOnce) {
  EXPECT_EQ(EscapeLisValue("a&F&b"), "a&E&F&E&b");
  EXPECT_EQ(EscapeLisValue("|^\\&"), "&F&&S&&R&&E&");
  EXPECT_EQ(EscapeLisValue("caf\xC3\xA9 1-2"), "caf\xC3\xA9 1-2");
}

// The records of `in` with another image name, as an earlier upload.
std::string OtherUpload(const UploadInput& in) {
  // The image name stands in the result record, the fourth line, so this upload does not count as
  // the same one.
  UploadInput other = in;
  other.tempstr = "other.JPG";
  return BuildUploadRecords(other);
}

// The search ends at the first gap, so a matching record behind the gap, in file 2, goes unseen
// and file 1 is written. A match before the gap means that the result is already waiting.
TEST(UploadFile, TakesTheFirstMissingNumberOfTheRun) {
  const UploadInput in = Input();
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> existing;
    std::optional<std::string> written;
  };
  const Case cases[] = {
      {"empty folder", {}, "lis/VIS_25B0012345_0.UPL"},
      {"0 and 1 present", {{0, OtherUpload(in)}, {1, OtherUpload(in)}}, "lis/VIS_25B0012345_2.UPL"},
      {"0 and 2 present: only 0 is compared",
       {{0, OtherUpload(in)}, {2, BuildUploadRecords(in)}},
       "lis/VIS_25B0012345_1.UPL"},
      {"record already waiting in 1",
       {{0, OtherUpload(in)}, {1, BuildUploadRecords(in)}},
       std::nullopt},
      {"a file of fewer than four lines never matches",
       {{0, "H|\r\nP|\r\nO|\r\n"}},
       "lis/VIS_25B0012345_1.UPL"},
      {"only the fourth line is compared",
       {{0, "X\r\nY\r\nZ\r\n" + BuildResultRecord(in) + "\r\n"}},
       std::nullopt},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    for (const auto& [n, text] : c.existing)
      ASSERT_TRUE(
          fs.WriteFile(UploadPath(in.InfoToLis, in.InfoToLisPrefix, in.OID, n).value(), text).ok());
    const Result<std::optional<std::string>> written = WriteUpload(fs, in);
    ASSERT_TRUE(written.ok()) << c.name << ": " << written.status().message();
    EXPECT_EQ(*written, c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(fs.ReadFile(*c.written).value(), BuildUploadRecords(in)) << c.name;
    }
    // The listing may grow by one file at most, which also shows that no temporary file is left.
    EXPECT_EQ(fs.Files().size(), c.existing.size() + (c.written ? 1 : 0)) << c.name;
  }
}

TEST(UploadFile, WritesOneFilePerResultRecord) {
  MemoryFileSystem fs;
  UploadInput in = Input();
  EXPECT_EQ(*WriteUpload(fs, in), "lis/VIS_25B0012345_0.UPL");
  // The timestamp appears only in the header record, so the same result sent a minute later is
  // still recognised as waiting.
  in.Timestamp = "20250314101600";
  EXPECT_EQ(*WriteUpload(fs, in), std::nullopt);
  // The type label is part of the result record, so this is a new result and takes the next
  // number.
  in.type_label = "RAI +  PANEL C";
  EXPECT_EQ(*WriteUpload(fs, in), "lis/VIS_25B0012345_1.UPL");
  EXPECT_EQ(fs.Files().size(), 2u);
}

// With the sample's journal: what was sent once is never sent again, even
// after the LIS took the file away, and the numbers go on.
TEST(UploadFile, TheJournalKeepsARecordFromBeingSentTwice) {
  const UploadInput in = Input();
  const std::string record = Utf8ToCp1252(BuildResultRecord(in));
  const auto upload = [&](int n) {
    return UploadPath(in.InfoToLis, in.InfoToLisPrefix, in.OID, n).value();
  };
  using Kind = UploadOutcome::Kind;
  struct Case {
    const char* name;
    SentUploads sent;
    std::vector<std::pair<int, std::string>> waiting;  // files in the folder
    Kind kind;
    int number;
  };
  const Case cases[] = {
      {"sent, and taken away by the LIS", {{record}, 2}, {}, Kind::kAlreadySent, 0},
      {"another record after two taken away", {{"R|1|IM other"}, 2}, {}, Kind::kWritten, 2},
      {"numbers go on past files still waiting",
       {{"R|1|IM other"}, 2},
       {{2, OtherUpload(in)}, {3, OtherUpload(in)}},
       Kind::kWritten,
       4},
      {"waiting but lost from the journal",
       {{}, 2},
       {{2, BuildUploadRecords(in)}},
       Kind::kWaiting,
       2},
      {"waiting from before the journal", {}, {{0, BuildUploadRecords(in)}}, Kind::kWaiting, 0},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    for (const auto& [n, text] : c.waiting) ASSERT_TRUE(fs.WriteFile(upload(n), text).ok());
    const Result<UploadOutcome> outcome = WriteUpload(fs, in, c.sent);
    ASSERT_TRUE(outcome.ok()) << c.name << ": " << outcome.status().message();
    EXPECT_EQ(outcome->kind, c.kind) << c.name;
    EXPECT_EQ(fs.Files().size(), c.waiting.size() + (c.kind == Kind::kWritten ? 1 : 0)) << c.name;
    if (c.kind == Kind::kAlreadySent) continue;
    EXPECT_EQ(outcome->number, c.number) << c.name;
    EXPECT_EQ(outcome->record, record) << c.name;
    if (c.kind == Kind::kWritten) {
      EXPECT_EQ(outcome->path, upload(c.number)) << c.name;
      EXPECT_EQ(*fs.ReadFile(upload(c.number)), Utf8ToCp1252(BuildUploadRecords(in))) << c.name;
    }
  }
}

// Both cases succeed with an empty optional: without a folder the upload is switched off, and
// without an image there is nothing to report.
TEST(UploadFile, WritesNothingWithoutFolderOrImageName) {
  MemoryFileSystem fs;
  UploadInput no_folder = Input();
  no_folder.InfoToLis.clear();
  UploadInput no_image = Input();
  no_image.tempstr.clear();
  EXPECT_EQ(*WriteUpload(fs, no_folder), std::nullopt);
  EXPECT_EQ(*WriteUpload(fs, no_image), std::nullopt);
  EXPECT_TRUE(fs.Files().empty());
}

TEST(UploadFile, NamesBeginWithTheSampleWhenThePrefixIsEmpty) {
  MemoryFileSystem fs;
  UploadInput in = Input();
  in.InfoToLisPrefix.clear();
  // A folder that already ends in a separator gets no second one, and the returned path keeps the
  // backslash as configured. The file is found under the forward-slash spelling too.
  in.InfoToLis = "lis\\";
  EXPECT_EQ(*WriteUpload(fs, in), "lis\\25B0012345_0.UPL");
  EXPECT_TRUE(fs.FileExists("lis/25B0012345_0.UPL"));
}

// The letter Ü is two bytes in the program's UTF-8 text and must become the single byte DC in the
// file.
TEST(UploadFile, IsWrittenAsWindows1252) {
  MemoryFileSystem fs;
  UploadInput in = Input();
  in.NP = "M\xC3\x9CLLER";
  ASSERT_TRUE(WriteUpload(fs, in).ok());
  const std::string bytes = fs.ReadFile("lis/VIS_25B0012345_0.UPL").value();
  EXPECT_NE(bytes.find("|||M\xDCLLER^CLAIRE||"), std::string::npos);
  // Written again: the existing file's record compares equal.
  EXPECT_EQ(*WriteUpload(fs, in), std::nullopt);
}

TEST(UploadFile, ReportsFailuresAndLeavesNoPartialFile) {
  MemoryFileSystem memory;
  FaultyFileSystem fs(memory);
  const UploadInput in = Input();

  // The file takes its final name by a rename, so a reader of the folder does not meet a
  // half-written upload. When the rename fails, the temporary file has to go too.
  fs.FailWhen(FaultyFileSystem::Op::kRename, ".UPL");
  EXPECT_FALSE(WriteUpload(fs, in).ok());
  EXPECT_TRUE(memory.Files().empty());

  fs.ClearFaults();
  ASSERT_TRUE(memory
                  .WriteFile(UploadPath(in.InfoToLis, in.InfoToLisPrefix, in.OID, 0).value(),
                             OtherUpload(in))
                  .ok());
  // An existing file that cannot be read might hold this very record. The upload must stop with an
  // error; passing on to number 1 could send the result twice.
  fs.FailWhen(FaultyFileSystem::Op::kRead, "_0.UPL");
  EXPECT_FALSE(WriteUpload(fs, in).ok());
  EXPECT_EQ(memory.Files().size(), 1u);

  UploadInput bad = in;
  // The sample number becomes part of the file name, so one that would lead out of the folder is
  // refused. This call uses the inner file system because the read fault is still set on the
  // other.
  bad.OID = "../x";
  EXPECT_EQ(WriteUpload(memory, bad).status().code(), StatusCode::kInvalid);
}

}  // namespace
}  // namespace dorvesta
