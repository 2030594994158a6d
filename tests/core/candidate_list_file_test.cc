// The files of a sample that the program keeps for itself: its candidate
// list and its journal, each read back only when whole.
#include "core/candidate_list_file.h"

#include <gtest/gtest.h>

#include "core/sample_journal.h"

namespace dorvesta {
namespace {

TEST(CandidateListFile, ReadsBackWhatItWritesAndTheOneLineForm) {
  const CandidateListFile written{",K,Kpa,", "RE1.tra 0123", ",D,K,Kpa,Fya,"};
  const Result<CandidateListFile> read = ParseCandidateListFile(FormatCandidateListFile(written));
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->list, written.list);
  EXPECT_EQ(read->written_by, written.written_by);
  EXPECT_EQ(read->before, written.before);

  const Result<CandidateListFile> new_sample =
      ParseCandidateListFile(FormatCandidateListFile({",", "RE2.tra 4567", std::nullopt}));
  ASSERT_TRUE(new_sample.ok());
  EXPECT_EQ(new_sample->list, ",");  // everything excluded
  EXPECT_EQ(new_sample->before, std::nullopt);

  const Result<CandidateListFile> one_line = ParseCandidateListFile(",E,K,\r\n");
  ASSERT_TRUE(one_line.ok());
  EXPECT_EQ(one_line->list, ",E,K,");
  EXPECT_EQ(one_line->written_by, "");
}

TEST(CandidateListFile, RefusesWhatIsNotWhole) {
  for (const char* text :
       {"", ",K,Kpa,", ",K,Kpa", "K,Kpa,\r\n", ",K,,Kpa,\r\n", ",K,k,K,\r\n", ",K,Xga,\r\n",
        ",K,\r\nby RE1.tra\r\n", ",K,\r\nby RE1.tra\r\nbefore ,Q,\r\n",
        ",K,\r\nwritten\r\nbefore none\r\n"}) {
    EXPECT_EQ(ParseCandidateListFile(text).status().code(), StatusCode::kCorrupt) << text;
  }
}

TEST(SampleJournal, ReadsBackWhatItWritesAndRefusesWhatIsNotWhole) {
  SampleJournal journal;
  UploadOutcome written{UploadOutcome::Kind::kWritten, "LIS/S_4.UPL", 4, "R|1|IM PANEL C|a.JPG"};
  EXPECT_TRUE(RecordUpload(journal, written));
  EXPECT_FALSE(RecordUpload(journal, {UploadOutcome::Kind::kAlreadySent}));
  journal.analysed.insert(std::string(40, 'a'));
  const Result<SampleJournal> read = ParseSampleJournal(FormatSampleJournal(journal));
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->uploads.next_number, 5);
  EXPECT_EQ(read->uploads.records, journal.uploads.records);
  EXPECT_EQ(read->analysed, journal.analysed);

  for (const char* text : {"", "next 2", "next x\r\n", "sent R|1\r\nnext 1\r\n",
                           "next 1\r\nanalysed 12ab\r\n", "next 1\r\nsomething\r\n"}) {
    EXPECT_EQ(ParseSampleJournal(text).status().code(), StatusCode::kCorrupt) << text;
  }
}

}  // namespace
}  // namespace dorvesta
