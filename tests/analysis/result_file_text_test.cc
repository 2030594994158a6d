#include "analysis/result_file_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/result_document.h"
#include "analysis/result_file_check.h"
#include "analysis/result_parser.h"
#include "core/code_table_lookup.h"
#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

using ::testing::HasSubstr;
using Encoding = ResultFileEncoding;

const std::string kLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
const std::string kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

// A small whole file whose family name is `name` as bytes.
std::string File(const std::string& declaration, const std::string& name) {
  return declaration +
         "<Export>\r\n"
         " <Patient PID=\"P1\" FamilyName=\"" +
         name +
         "\">\r\n"
         "  <Sample SampleID=\"S1\">\r\n"
         "   <Test Program=\"08 AbScr 3 cells\">\r\n"
         "   </Test>\r\n"
         "  </Sample>\r\n"
         " </Patient>\r\n"
         "</Export>\r\n";
}

// The family name the analysis reads from the file's one sample.
std::string FamilyName(const std::string& bytes) {
  const ResultDocumentRead read = ReadResultDocument(bytes);
  EXPECT_EQ(read.samples.size(), 1u) << read.problem.message();
  if (read.samples.empty()) return "";
  EXPECT_TRUE(CheckResultSample(read.samples[0]).ok());
  ResultFileData data;
  StringGrid temp;
  const StringGrid no_codes(3, 1);
  EXPECT_TRUE(ParseResultSample(read.samples[0], CodeTableLookup(no_codes), data, temp).ok());
  return data.NP;
}

TEST(ResultFileText, ReadsTheDeclaredEncoding) {
  struct Case {
    std::string name;
    std::string bytes;
    Encoding encoding;
  };
  const Case cases[] = {
      {"ISO-8859-1", File(kLatin1, "M\xDCLLER \x80"), Encoding::kWindows1252},
      {"windows-1252 in single quotes",
       File("<?xml version='1.0' encoding='windows-1252'?>\r\n", "M\xDCLLER \x80"),
       Encoding::kWindows1252},
      {"no declaration", File("", "M\xDCLLER \x80"), Encoding::kWindows1252},
      {"declaration without encoding", File("<?xml version=\"1.0\"?>\r\n", "M\xDCLLER \x80"),
       Encoding::kWindows1252},
      {"UTF-8", File(kUtf8, "M\xC3\x9CLLER \xE2\x82\xAC"), Encoding::kUtf8},
      {"utf-8 in lower case",
       File("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", "M\xC3\x9CLLER \xE2\x82\xAC"),
       Encoding::kUtf8},
      {"byte-order mark before a Latin-1 declaration",
       "\xEF\xBB\xBF" + File(kLatin1, "M\xC3\x9CLLER \xE2\x82\xAC"), Encoding::kUtf8WithBom},
      {"UTF-16 LE",
       std::string("\xFF\xFE") +
           Utf8ToUtf16Le(File("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n",
                              "M\xC3\x9CLLER \xE2\x82\xAC")),
       Encoding::kUtf16LeWithBom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ResultFileText> text = DecodeResultFile(c.bytes);
    ASSERT_TRUE(text.ok()) << text.status().message();
    EXPECT_EQ(text->encoding, c.encoding);
    EXPECT_EQ(FamilyName(c.bytes), "M\xC3\x9CLLER \xE2\x82\xAC");
  }
  const std::string big_endian("\xFE\xFF\0\xDC\0\r\0\n", 8);
  EXPECT_EQ(DecodeResultFile(big_endian)->encoding, Encoding::kUtf16BeWithBom);
  EXPECT_EQ(DecodeResultFile(big_endian)->lines.lines(), std::vector<std::string>{"\xC3\x9C"});
}

TEST(ResultFileText, RefusesAnEncodingItDoesNotRead) {
  struct Case {
    std::string bytes;
    std::string message_part;
  };
  const Case cases[] = {
      {File("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n", "X"),
       "line 1: the XML declaration names the encoding \"UTF-16\""},
      {File("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\r\n", "X"), "\"ISO-8859-15\""},
      {File("<?xml version=\"1.0\" encoding=UTF-8?>\r\n", "X"), "not quoted"},
      {File(kUtf8, "M\xDCLLER"), "line 3, character 33: the byte \"\\xDC\" is not UTF-8"},
      {File(kUtf8, "") + "\xC3\r\n", "line 10, character 1"},
  };
  for (const Case& c : cases) {
    const Result<ResultFileText> text = DecodeResultFile(c.bytes);
    ASSERT_FALSE(text.ok()) << c.message_part;
    EXPECT_EQ(text.status().code(), StatusCode::kCorrupt);
    EXPECT_THAT(text.status().message(), HasSubstr(c.message_part));
  }
}

TEST(ResultFileText, AFileCutWhileBeingWrittenDecodesAndWaits) {
  const std::string utf8 = File(kUtf8, "M\xC3\x9CLLER");
  for (const std::size_t cut : {std::size_t{20}, utf8.find("\xC3\x9C") + 1}) {
    const Result<ResultFileText> text = DecodeResultFile(utf8.substr(0, cut));
    ASSERT_TRUE(text.ok()) << text.status().message();
    EXPECT_EQ(ReadResultDocument(utf8.substr(0, cut)).kind, ResultDocumentRead::Kind::kIncomplete);
  }
}

}  // namespace
}  // namespace dorvesta
