// The LIS upload file: one message of five records (header, patient, order,
// result, terminator) in the LIS2-A record format, whose one result is the
// file name of an image of the result view. Written as Windows-1252 bytes,
// each record followed by CR LF, no transmission framing.
#ifndef DORVESTA_LIS_LIS_UPLOAD_H_
#define DORVESTA_LIS_LIS_UPLOAD_H_

#include <optional>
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
