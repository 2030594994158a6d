// The text of an analyser result file: its bytes decoded to UTF-8 lines in
// the encoding the file declares, for the XML reader
// (analysis/result_document.h).
//
// The encoding, first rule that applies:
//   1. a byte-order mark: UTF-8, UTF-16 LE or UTF-16 BE (the declaration is
//      then not read);
//   2. the encoding named by the XML declaration at the start of the file
//      (`<?xml version="1.0" encoding="ISO-8859-1"?>`), in any letter case:
//      ISO-8859-1, Latin1, Windows-1252, CP1252 or US-ASCII are read as
//      Windows-1252 (its printable characters are a superset of Latin-1's,
//      and every byte survives the round trip), UTF-8 as UTF-8;
//   3. no declaration, or one without an encoding: Windows-1252, as the
//      analyser has always written.
#ifndef DORVESTA_ANALYSIS_RESULT_FILE_TEXT_H_
#define DORVESTA_ANALYSIS_RESULT_FILE_TEXT_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/text/text_list.h"

namespace dorvesta {

enum class ResultFileEncoding {
  kWindows1252,
  kUtf8,
  kUtf8WithBom,
  kUtf16LeWithBom,
  kUtf16BeWithBom,
};

struct ResultFileText {
  TextList lines;  // UTF-8, split at CR LF, LF or CR
  ResultFileEncoding encoding = ResultFileEncoding::kWindows1252;
};

// Decodes the bytes of a result file.
//
// A file still being written may end inside a UTF-8 sequence or inside its
// declaration: such an end is dropped or read as undeclared, never an
// error, so that the XML reader sees the file as incomplete and it waits.
//
// Fails (kCorrupt, naming the line): a declaration that names another
// encoding (UTF-16 without a byte-order mark, or any other), and bytes
// that are not UTF-8 in a file that is UTF-8.
Result<ResultFileText> DecodeResultFile(std::string_view bytes);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_FILE_TEXT_H_
