// The LIS upload file: one message of five records (header, patient, order,
// result, terminator) in the LIS2-A record format, whose one result is the
// file name of an image of the result view. Written as Windows-1252 bytes,
// each record followed by CR LF, no transmission framing.
#ifndef DORVESTA_LIS_LIS_UPLOAD_H_
#define DORVESTA_LIS_LIS_UPLOAD_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

// What one upload carries (UTF-8 text).
struct UploadInput {
  std::string InfoToLis;        // upload folder; empty: no upload
  std::string InfoToLisPrefix;  // text before the sample identifier in the file name
  std::string JNumber;          // instrument number
  std::string Timestamp;        // time of writing, "yyyymmddhhnnss" (FormatTimestamp)
  std::string PID;
  std::string NP;
  std::string PP;
  std::string BD;  // YYYYMMDD or empty
  std::string SX;
  std::string OID;
  std::string RDT;
  std::string type_label;  // text of Type_Lb
  std::string tempstr;     // file name of the image; empty: no upload
};

// Values from the result file and the settings may hold the delimiters of the
// record format; a sender writes them as escape sequences:
// "|" -> "&F&", "^" -> "&S&", "\" -> "&R&", "&" -> "&E&".
std::string EscapeLisValue(std::string_view value);

// The result record (the fourth), without line end.
std::string BuildResultRecord(const UploadInput& input);

// The five records, each followed by CR LF (UTF-8 text).
std::string BuildUploadRecords(const UploadInput& input);

// What the program remembers of the uploads it wrote for one sample (its
// journal): the result records sent, as the LIS reads them (Windows-1252
// bytes), and the number the next upload file takes. An LIS that takes the
// files away does not make it forget them.
struct SentUploads {
  std::set<std::string> records;
  int next_number = 0;
};

// What WriteUpload() did.
struct UploadOutcome {
  enum class Kind {
    kNotAsked,     // no folder setting or no image name
    kAlreadySent,  // the journal holds the record: nothing written
    kWaiting,      // a file of the folder's run holds it: nothing written
    kWritten,      // `path` written
  };
  Kind kind = Kind::kNotAsked;
  std::string path;    // kWritten
  int number = 0;      // kWritten, kWaiting: the file's number
  std::string record;  // kWritten, kWaiting: the result record, as written
};

// Writes the upload file of `input` unless `sent` holds its result record,
// or a file of the run from `sent.next_number` on, or of the run 0, 1, 2...
// in the folder, holds it (an upload written before the journal, or whose
// journal entry was lost). The new file takes the first number from
// `sent.next_number` on whose file is missing, and appears whole (written
// under a temporary name, then renamed). Fails when an existing file of a
// run cannot be read, the name cannot be a file name, or the write fails.
Result<UploadOutcome> WriteUpload(FileSystem& fs, const UploadInput& input,
                                  const SentUploads& sent);

// Writes the upload file of `input` unless one of the run of files 0, 1, 2...
// of the sample (UploadPath) already in the folder holds the same result record (its
// fourth line). The new file takes the first missing number and appears
// whole (written under a temporary name, then renamed). Returns the path
// written; nullopt when the folder setting or the image name is empty, or
// the record is already waiting. Fails when an existing file of the run
// cannot be read, the name cannot be a file name, or the write fails.
Result<std::optional<std::string>> WriteUpload(FileSystem& fs, const UploadInput& input);

}  // namespace dorvesta

#endif  // DORVESTA_LIS_LIS_UPLOAD_H_
