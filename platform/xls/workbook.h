// Excel 97-2003 workbooks (".xls") to and from a StringGrid.
//
// Reading takes the first worksheet of a BIFF8 ("Workbook" stream) or
// BIFF5/7 ("Book" stream) file: sheet cell (c, r), counted from 0, becomes
// grid cell (c, r), and the grid is exactly as large as the sheet's used
// range counted from A1. Cells hold the texts the workbook shows in the
// General format (numbers "3", "2.5"; booleans "TRUE"; errors "#N/A";
// formulas their cached result). Each cell that the sheet stores gets its
// background (solid fills only), font colour, bold/italic/underline, font
// size and horizontal alignment; merges, column widths and row heights are
// read too. Number formats, borders and fonts' faces are not kept.
//
// Writing makes a BIFF8 workbook with the one worksheet "Sheet1" holding
// every cell of the grid with its effective look, the merges, column widths
// and row heights, with exact colours through the workbook's palette.
// A grid written and read back gives the same texts, effective colours,
// styles, sizes, alignments, merges, widths and heights.
#ifndef DORVESTA_PLATFORM_XLS_WORKBOOK_H_
#define DORVESTA_PLATFORM_XLS_WORKBOOK_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

// The first worksheet of the workbook `bytes`. Fails with kCorrupt (saying
// what is wrong and where) on a damaged or encrypted file, a file of another
// format or a worksheet larger than a million cells.
Result<StringGrid> ReadWorkbook(std::span<const std::uint8_t> bytes);

// The workbook that holds `grid`, as file bytes. Fails with kInvalid when
// the grid exceeds the format's limits (65536 rows, 256 columns, 32767
// characters in a cell).
Result<std::string> WriteWorkbook(const StringGrid& grid);

// ReadWorkbook() on the file `path`; errors name the file.
Result<StringGrid> ImportWorkbook(FileSystem& fs, std::string_view path);
// Writes `grid` to `path` through WriteFileAtomically(), replacing any
// file there; errors name the file.
Status ExportWorkbook(FileSystem& fs, std::string_view path, const StringGrid& grid);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_XLS_WORKBOOK_H_
