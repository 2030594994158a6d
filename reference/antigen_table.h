// The antigen reference table `table_antigènes`: for each red-cell antigen
// the identification can name, the reference data printed in the conclusion
// and the percentages of compatible donors in three populations.
//
// It is delivered as "ag.aes", one encrypted record a line (see
// platform/ag_cipher.h and doc/formats/ag-aes.md), and loaded once at
// start-up. A plain record is a run of fields, each followed by "|"; field k
// is the cell of column k, and the file's line r is row r.
#ifndef DORVESTA_REFERENCE_ANTIGEN_TABLE_H_
#define DORVESTA_REFERENCE_ANTIGEN_TABLE_H_

#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/string_grid.h"
#include "platform/text/text_list.h"

namespace dorvesta {

// Layout of the table as the conclusion reads it.
inline constexpr int kAntigenTableCols = 17;  // columns 0 to 16
inline constexpr int kAntigenTableRows = 30;  // rows 0 to 29
inline constexpr int kAntigenHeadingRow = 0;  // headings of columns 8 to 12 and 16
inline constexpr int kFirstAntigenRow = 2;    // rows 2 to 29: one antigen each
inline constexpr int kLastAntigenRow = 29;
inline constexpr int kAntigenNameCol = 1;
inline constexpr int kFirstReferenceCol = 8;  // columns 8 to 12: reference data
inline constexpr int kLastReferenceCol = 12;
inline constexpr int kCompatibleCaucasianCol = 13;  // % antigen-negative donors
inline constexpr int kCompatibleBlackCol = 14;
inline constexpr int kCompatibleAsianCol = 15;
inline constexpr int kRemarkCol = 16;

// The file, relative to the working directory.
inline constexpr std::string_view kAntigenTableFile = "ag.aes";

// The password the table is encrypted with unless the setting "AgPassword"
// of section "Main" says otherwise. It never appears in a message or a file
// that we write.
inline constexpr std::string_view kDefaultAntigenTablePassword = "Wq3!hT=pzKLr7;Ve2^Mb#sGy8*Nc0";

// Splits one plain record into row `row` of `table`, field k into column k.
// A record that begins with "|" has an empty field 0; text after the last
// "|" is not a field; two separators in a row leave a cell empty. Cells
// outside the table are not stored. Ends for every input: a remainder
// without "|" ends the record.
void SplitRecord(std::string_view record, int row, StringGrid& table);

// Whether a decrypted text is a record of the table: it holds at least one
// "|" and at most one character after its last "|", and only characters of
// the laboratory's scripts (below U+0800, or punctuation, currency, arrows
// and mathematical signs U+2000 to U+22FF), no control character. There is
// no MAC: a wrong key or a line cut short gives garbage text, and this is
// how it is told from a record.
bool IsAntigenRecord(std::string_view text);

// Whether the table names each of the 28 antigens of the panel grid exactly
// once in column 1 of rows 2 to 29 (matched exactly, case-sensitively). A
// missing, doubled or unknown name would silently drop an antibody from
// every conclusion, or print another antigen's data. Fails (kCorrupt) naming
// every missing and doubled name and every row without a name of the list.
Status CheckAntigenRows(const StringGrid& table);

// Decrypts the lines of "ag.aes" into the 17 x 30 table. The writer's
// variant (see CipherVariant) is decided once per file, from its first line
// that carries cipher text: the first variant under which that line gives a
// record. Then every line must give a record. Lines beyond row 29 and fields
// beyond column 16 are checked but not stored.
// Fails (kCorrupt) with the 1-based line number when a line is not Base64,
// when no variant gives a record (a wrong password or another file), when a
// line does not give a record (a damaged or truncated line), when lines are
// empty or give an empty record (all of them named), when the file holds no
// record at all, or when the rows fail CheckAntigenRows. Messages never
// contain the password.
Result<StringGrid> DecryptAntigenTable(const TextList& lines, std::string_view password);

// Reads and decrypts the table file at `path` (Windows-1252 unless a
// byte-order mark says otherwise; lines end with CR LF, LF or CR). Every
// error names the file.
Result<StringGrid> LoadAntigenTable(FileSystem& fs, std::string_view path,
                                    std::string_view password);

}  // namespace dorvesta

#endif  // DORVESTA_REFERENCE_ANTIGEN_TABLE_H_
