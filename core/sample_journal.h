// The journal of a sample: what the program did for it that must outlive a
// restart and the LIS taking its files away. It holds the upload records
// written (so that none is sent twice, and the numbers go on), and the
// content digest of each result file analysed to its end (so that a file
// delivered again writes nothing new). One small text file per sample,
// `Journal/<OID>.txt`, replaced whole at each change and purged seven days
// after its last change like the other dated files:
//
//     next 3
//     sent R|1|IM SURGISCREEN|25B0012433_ SURGISCREEN_20250318090500.JPG|||||F||Automatic|||J6
//     analysed 5f0c3c0b0dd5a0a2d2b1e0d7f0f0a1d0c5b3e9aa
//
// Lines end with CR LF; records are the Windows-1252 bytes the LIS reads.
#ifndef DORVESTA_CORE_SAMPLE_JOURNAL_H_
#define DORVESTA_CORE_SAMPLE_JOURNAL_H_

#include <set>
#include <string>
#include <string_view>

#include "lis/lis_upload.h"
#include "platform/base/status.h"

namespace dorvesta {

struct SampleJournal {
  SentUploads uploads;
  std::set<std::string> analysed;  // ContentDigest() of each result file analysed
};

// The journal's text, and back. kCorrupt for a text that is not one (an
// empty file, a line of another kind, a number that is not one): the file
// was damaged, and the caller sets it aside.
std::string FormatSampleJournal(const SampleJournal& journal);
Result<SampleJournal> ParseSampleJournal(std::string_view text);

// Records that the upload `outcome` (written, or found waiting in the
// folder) holds its record: it is never sent again, and the next file takes
// a higher number. Returns whether the journal changed.
bool RecordUpload(SampleJournal& journal, const UploadOutcome& outcome);

// The digest that names the content of a result file, its bytes as read:
// 40 hexadecimal digits.
std::string ContentDigest(std::string_view bytes);

}  // namespace dorvesta

#endif  // DORVESTA_CORE_SAMPLE_JOURNAL_H_
