/*
 * Builds a five-record message and writes it to the upload folder under the first free number,
 * unless the same result already waits there. WriteUpload compares the output of BuildResultRecord
 * with the files present, and BuildUploadRecords puts that same record into the new file, so both
 * sides of the comparison come from one function.
 */
#include "lis/lis_upload.h"

#include "platform/files/output_names.h"
#include "platform/text/codepage.h"
#include "platform/text/text_list.h"

namespace dorvesta {
namespace {

constexpr std::string_view kRecordEnd = "\r\n";
// The line of an upload file that holds its result record.
constexpr int kResultRecordLine = 3;

}  // namespace

// A single pass, so the "&" of an inserted sequence is not escaped again: "A&B|C" becomes
// "A&E&B&F&C".
std::string EscapeLisValue(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char ch : value) {
    switch (ch) {
      case '|':
        escaped += "&F&";
        break;
      case '^':
        escaped += "&S&";
        break;
      case '\\':
        escaped += "&R&";
        break;
      case '&':
        escaped += "&E&";
        break;
      default:
        escaped += ch;
    }
  }
  return escaped;
}

// Holds no time of writing, so a repeated upload of the same result still matches the file written
// earlier.
std::string BuildResultRecord(const UploadInput& in) {
  return "R|1|IM" + EscapeLisValue(in.type_label) + "|" + EscapeLisValue(in.tempstr) +
         "|||||F||Automatic|||" + EscapeLisValue(in.JNumber);
}

std::string BuildUploadRecords(const UploadInput& in) {
  const std::string header = "H|\\^&|||OCD^VISION^5.12.8.46686^" + EscapeLisValue(in.JNumber) +
                             "|||||||P|LIS2-A|" + in.Timestamp;
  const std::string patient = "P|1|" + EscapeLisValue(in.PID) + "|||" + EscapeLisValue(in.NP) +
                              "^" + EscapeLisValue(in.PP) + "||" + EscapeLisValue(in.BD) +
                              "000000|" + EscapeLisValue(in.SX) + std::string(25, '|');
  const std::string order = "O|1|" + EscapeLisValue(in.OID) + "||PANEL|N|" +
                            EscapeLisValue(in.RDT) +
                            "|||||||||CENTBLOOD|||||||20200619154819|||F|||||";
  const std::string terminator = "L||";
  std::string records;
  // The order here is the line order of the file. kResultRecordLine counts from 0 and must follow
  // if a record is added before the result.
  for (const std::string& record : {header, patient, order, BuildResultRecord(in), terminator}) {
    records += record;
    records += kRecordEnd;
  }
  return records;
}

Result<std::optional<std::string>> WriteUpload(FileSystem& fs, const UploadInput& in) {
  if (in.InfoToLis.empty() || in.tempstr.empty()) return std::optional<std::string>();
  // The sample identifier comes from the result file: the first name
  // refuses one that cannot be part of a file name, before anything is read.
  const auto path_of = [&](int n) {
    return UploadPath(in.InfoToLis, in.InfoToLisPrefix, in.OID, n);
  };
  DV_ASSIGN_OR_RETURN(std::string path, path_of(0));

  // Files are compared as the LIS reads them: Windows-1252 bytes.
  const std::string record = Utf8ToCp1252(BuildResultRecord(in));
  // A match does not end the search: the remaining files of the run are still read, and one that
  // cannot be read fails the call.
  bool found = false;
  // `path` is one number behind `n`: with files 0 and 1 present, the loop ends with `path` naming
  // file 2, the one to write.
  for (int n = 1; fs.FileExists(path); ++n) {
    DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(path));
    if (TextList::FromText(bytes).Line(kResultRecordLine) == record) found = true;
    DV_ASSIGN_OR_RETURN(path, path_of(n));
  }
  if (found) return std::optional<std::string>();

  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, path, Utf8ToCp1252(BuildUploadRecords(in))));
  return std::optional<std::string>(path);
}

}  // namespace dorvesta
