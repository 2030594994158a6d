#include "lis/lis_upload.h"

#include <algorithm>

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

Result<UploadOutcome> WriteUpload(FileSystem& fs, const UploadInput& in, const SentUploads& sent) {
  UploadOutcome outcome;
  if (in.InfoToLis.empty() || in.tempstr.empty()) return outcome;
  // The sample identifier comes from the result file: the first name
  // refuses one that cannot be part of a file name, before anything is read.
  const auto path_of = [&](int n) {
    return UploadPath(in.InfoToLis, in.InfoToLisPrefix, in.OID, n);
  };
  DV_ASSIGN_OR_RETURN(std::string path, path_of(0));

  // Files are compared as the LIS reads them: Windows-1252 bytes.
  outcome.record = Utf8ToCp1252(BuildResultRecord(in));
  if (sent.records.count(outcome.record)) {
    outcome.kind = UploadOutcome::Kind::kAlreadySent;
    return outcome;
  }
  // The runs of files still waiting: from 0, and from where the journal
  // goes on. The new file takes the first free number of the second.
  int free_number = sent.next_number;
  int first_run_end = 0;  // the first free number from 0
  for (const int first : {0, sent.next_number}) {
    // A second run that starts inside the first goes on where it ended:
    // those files were read already.
    int n = first == 0 ? 0 : std::max(first, first_run_end);
    DV_ASSIGN_OR_RETURN(path, path_of(n));
    while (fs.FileExists(path)) {
      DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(path));
      if (TextList::FromText(bytes).Line(kResultRecordLine) == outcome.record) {
        outcome.kind = UploadOutcome::Kind::kWaiting;
        outcome.number = n;
        return outcome;
      }
      DV_ASSIGN_OR_RETURN(path, path_of(++n));
    }
    if (first == 0) first_run_end = n;
    if (first == sent.next_number) free_number = n;
    if (sent.next_number == 0) break;  // one run
  }
  DV_ASSIGN_OR_RETURN(path, path_of(free_number));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, path, Utf8ToCp1252(BuildUploadRecords(in))));
  outcome.kind = UploadOutcome::Kind::kWritten;
  outcome.path = path;
  outcome.number = free_number;
  return outcome;
}

Result<std::optional<std::string>> WriteUpload(FileSystem& fs, const UploadInput& in) {
  DV_ASSIGN_OR_RETURN(const UploadOutcome outcome, WriteUpload(fs, in, SentUploads()));
  if (outcome.kind != UploadOutcome::Kind::kWritten) return std::optional<std::string>();
  return std::optional<std::string>(outcome.path);
}

}  // namespace dorvesta
