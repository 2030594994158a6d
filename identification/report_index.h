// The day's work: one row per sample whose report was written in the last
// days, kept in the report folder as a page to read ("index.html", with a
// search box), its JSON twin ("index.json") and the rows they are written
// from ("index.txt"). Every file is written whole from the rows; a new row
// waits in a file of its own ("<OID>.index-row.txt", the same format) until
// the index takes it.
//
// The rows file, UTF-8, lines ending with CR LF:
//   identification-report-index/1
//   generated TAB sample TAB pid TAB family TAB first TAB birth TAB
//       result_date TAB outcome TAB members TAB warnings (TAB picture)...
// `outcome` an OutcomeName; `members` the proposed antibodies with their
// levels, "E=not_confirmed K=rule_of_three"; `warnings` WarningNames
// separated by blanks; each picture a link relative to the report folder.
#ifndef DORVESTA_IDENTIFICATION_REPORT_INDEX_H_
#define DORVESTA_IDENTIFICATION_REPORT_INDEX_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "identification/report.h"

namespace dorvesta::report {

inline constexpr std::string_view kIndexRowsFormat = "identification-report-index/1";
// A sample's row, in the rows file's format, waits as "<OID><extension>"
// until the index takes it.
inline constexpr std::string_view kIndexRowExtension = ".index-row.txt";
inline constexpr std::string_view kIndexFormat = "identification-report-index/1";
inline constexpr int kDefaultIndexDays = 7;
inline constexpr int kMaxIndexDays = 366;

struct IndexRow {
  std::string generated;  // the report's time written, "yyyymmddhhnnss"
  std::string sample;
  std::string pid, family_name, first_name, birth_date;
  std::string result_date;
  Outcome outcome = Outcome::kNoReaction;
  std::vector<std::pair<int, Level>> members;  // proposed antibodies, full-list order
  std::vector<WarningCode> warnings;
  std::vector<std::string> pictures;  // links relative to the report folder
  friend bool operator==(const IndexRow&, const IndexRow&) = default;
};

// The row of a report just written, with links to its pictures.
IndexRow IndexRowOf(const ReportHeader& header, const Report& report,
                    std::vector<std::string> pictures);

// The rows with each of `added` in place of the older row of its sample (a
// row older than the one kept is left out), without
// those written more than `days` days before `now` ("yyyymmddhhnnss"), in
// the order of the index: by day of writing, newest day first; within a
// day, rows with warnings first, then newest first.
std::vector<IndexRow> UpdateIndex(std::vector<IndexRow> rows, std::vector<IndexRow> added,
                                  std::string_view now, int days);

// The rows file's text, and its rows. A first line of another format gives
// no row; a line of fewer than 10 fields is skipped, unknown codes in it are
// left out.
std::string WriteIndexRows(const std::vector<IndexRow>& rows);
std::vector<IndexRow> ReadIndexRows(std::string_view text);

// The page and the JSON of the rows, in their order. `now`: time written.
std::string WriteIndexPage(const std::vector<IndexRow>& rows, std::string_view now, int days);
std::string WriteIndexJson(const std::vector<IndexRow>& rows, std::string_view now, int days);

// The link from the report folder to a file `path` (both as the settings
// give them): relative when both are relative to the working folder, a
// file URL when `path` is absolute; every character outside the URL's
// unreserved ones percent-encoded. Nothing when no link can be made (the
// report folder climbs out with "..", or is absolute while `path` is not).
std::optional<std::string> LinkFrom(std::string_view report_folder, std::string_view path);

// ReportIndexDays as a number of days: a whole number 1 to kMaxIndexDays,
// blanks around it allowed; nothing for other text.
std::optional<int> ReadIndexDays(std::string_view text);

}  // namespace dorvesta::report

#endif  // DORVESTA_IDENTIFICATION_REPORT_INDEX_H_
