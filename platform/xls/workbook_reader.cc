// Reading the first worksheet of an Excel 97-2003 workbook into a grid.
//
// The record layer (biff_records.h) cuts the workbook stream into records
// and decodes them; this file builds the sheet from them. The globals (fonts,
// cell formats, palette, shared strings, sheet list) come first, then one
// sub-stream per sheet; the cells, widths, heights and merges of the first
// worksheet are gathered, then laid into a grid with their looks.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/byte_reader.h"
#include "platform/xls/biff_records.h"
#include "platform/xls/biff_stream.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_format.h"

namespace dorvesta {
namespace {

// A larger worksheet is refused: the grid would need too much memory, and no
// table of the laboratory comes near it.
constexpr std::size_t kMaxGridCells = std::size_t{1} << 20;
constexpr std::size_t kReservedCells = std::size_t{1} << 14;

using biff::Bytes;
using biff::Record;
using biff::RecordStream;

class WorkbookReader {
 public:
  explicit WorkbookReader(Bytes stream) : stream_(stream) {
    std::copy(biff::kDefaultPalette.begin(), biff::kDefaultPalette.end(), palette_.begin());
  }

  Result<StringGrid> Read();

 private:
  Status ReadGlobals();
  Status ReadSheet(std::size_t offset);
  Result<StringGrid> BuildGrid() const;
  void ApplyFormat(std::uint16_t xf_index, Cell& cell) const;
  std::optional<Rgb> Color(std::uint16_t index) const;
  Status AddCell(int col, int row, std::uint16_t xf, std::string text);
  void SetFormulaString(std::string text);

  // What each decoded record adds to the sheet. Those of the globals come
  // first, then those of the worksheet.
  Status Add(std::monostate) { return Status::Ok(); }
  Status Add(const biff::Font& font);
  Status Add(const biff::Xf& xf);
  Status Add(const biff::Palette& palette);
  Status Add(const biff::BoundSheet& sheet);
  Status Add(const biff::Dimensions& dimensions);
  Status Add(const biff::RowHeight& height);
  Status Add(const biff::ColumnWidth& width);
  Status Add(const biff::DefaultColumnWidth& width);
  Status Add(const biff::StandardWidth& width);
  Status Add(const biff::DefaultRowHeight& height);
  Status Add(const biff::MergedCells& merged);
  Status Add(biff::CellValue cell);
  Status Add(biff::Cells cells);
  Status Add(const biff::SharedStringCell& cell);
  // Adds a decoded record; an error names the record.
  template <typename Decoded>
  Status AddRecord(const Record& record, Result<Decoded> decoded);

  Bytes stream_;
  biff::Version version_ = biff::Version::kBiff8;
  std::vector<biff::Font> fonts_;
  std::vector<biff::Xf> xfs_;
  std::array<Rgb, biff::kPaletteSize> palette_;
  std::vector<std::string> sst_;
  std::optional<std::uint32_t> sheet_offset_;

  struct SheetCell {
    int col = 0, row = 0;
    std::uint16_t xf = 0;
    std::string text;
  };
  std::vector<SheetCell> cells_;
  std::optional<std::size_t> pending_string_;  // a formula cell waiting for its STRING
  std::vector<biff::MergeRange> merges_;
  std::vector<biff::ColumnWidth> widths_;
  std::vector<std::pair<int, int>> row_heights_;  // row, twips
  int dim_rows_ = 0, dim_cols_ = 0;
  std::optional<int> default_col_width_;   // pixels
  std::optional<int> default_row_height_;  // pixels
};

Result<StringGrid> WorkbookReader::Read() {
  DV_RETURN_IF_ERROR(ReadGlobals());
  if (!sheet_offset_) return CorruptError("workbook has no worksheet");
  DV_RETURN_IF_ERROR(ReadSheet(*sheet_offset_));
  return BuildGrid();
}

template <typename Decoded>
Status WorkbookReader::AddRecord(const Record& record, Result<Decoded> decoded) {
  if (!decoded.ok()) return decoded.status();
  const Status status =
      std::visit([this](auto&& value) { return this->Add(std::move(value)); }, std::move(*decoded));
  // The record is described only for a failure: a sheet has thousands.
  if (status.ok()) return status;
  return status.Prefixed(biff::Describe(record));
}

Status WorkbookReader::ReadGlobals() {
  RecordStream records(stream_, 0);
  DV_ASSIGN_OR_RETURN(const Record bof, records.Next());
  DV_ASSIGN_OR_RETURN(version_, biff::ReadWorkbookBof(bof));
  while (true) {
    DV_ASSIGN_OR_RETURN(const Record record, records.Next());
    if (record.id == biff::kEof) return Status::Ok();
    if (record.id == biff::kSst) {
      DV_ASSIGN_OR_RETURN(std::vector<Bytes> segments, records.WithContinues(record));
      Result<std::vector<std::string>> strings = biff::ReadSharedStrings(std::move(segments));
      if (!strings.ok()) return strings.status().Prefixed("shared strings");
      sst_.insert(sst_.end(), std::make_move_iterator(strings->begin()),
                  std::make_move_iterator(strings->end()));
      continue;
    }
    DV_RETURN_IF_ERROR(AddRecord(record, biff::DecodeGlobalsRecord(record, version_)));
  }
}

Status WorkbookReader::ReadSheet(std::size_t offset) {
  RecordStream records(stream_, offset);
  DV_ASSIGN_OR_RETURN(const Record bof, records.Next());
  if (!biff::OpensWorksheet(bof)) {
    return CorruptError("first worksheet does not start with a worksheet header at offset " +
                        std::to_string(offset));
  }
  // Charts embedded in the sheet are sub-streams of their own, from a BOF to
  // an EOF; their records are skipped.
  int depth = 1;
  while (depth > 0) {
    DV_ASSIGN_OR_RETURN(const Record record, records.Next());
    if (record.id == biff::kBof) {
      ++depth;
    } else if (record.id == biff::kEof) {
      --depth;
    } else if (depth == 1 && record.id == biff::kString) {
      DV_ASSIGN_OR_RETURN(std::vector<Bytes> segments, records.WithContinues(record));
      Result<std::string> text = biff::ReadFormulaString(std::move(segments), version_);
      if (!text.ok()) {
        return text.status().Prefixed("formula string at offset " + std::to_string(record.offset));
      }
      SetFormulaString(std::move(*text));
    } else if (depth == 1) {
      DV_RETURN_IF_ERROR(AddRecord(record, biff::DecodeSheetRecord(record, version_)));
    }
  }
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::Font& font) {
  fonts_.push_back(font);
  // Index 4 is never used in a cell format, so that formats count fonts
  // 0, 1, 2, 3, 5, 6...: a placeholder keeps the indexes aligned.
  if (fonts_.size() == 4) fonts_.push_back(font);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::Xf& xf) {
  xfs_.push_back(xf);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::Palette& palette) {
  const std::size_t n = std::min(palette.colors.size(), palette_.size());
  std::copy_n(palette.colors.begin(), n, palette_.begin());
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::BoundSheet& sheet) {
  if (sheet.type == 0 && !sheet_offset_) {
    if (sheet.offset >= stream_.size()) {
      return CorruptError("first worksheet starts at offset " + std::to_string(sheet.offset) +
                          ", past the end of the stream");
    }
    sheet_offset_ = sheet.offset;
  }
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::Dimensions& dimensions) {
  dim_rows_ = static_cast<int>(std::min<std::uint32_t>(dimensions.rows, biff::kMaxRows));
  dim_cols_ = std::min<int>(dimensions.cols, biff::kMaxCols);
  // Room for the cells the used range promises, within reason: a damaged
  // range costs no more than a small sheet.
  cells_.reserve(std::min(std::size_t(dim_rows_) * std::size_t(dim_cols_), kReservedCells));
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::RowHeight& height) {
  row_heights_.emplace_back(height.row, height.twips);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::ColumnWidth& width) {
  if (width.first <= width.last) widths_.push_back(width);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::DefaultColumnWidth& width) {
  // Counted without the 5 pixels of margin of a column; a STANDARDWIDTH
  // record wins over it.
  if (!default_col_width_) default_col_width_ = width.chars * biff::kDigitWidthPixels + 5;
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::StandardWidth& width) {
  default_col_width_ = biff::PixelsFromColumnUnits(width.units);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::DefaultRowHeight& height) {
  default_row_height_ = biff::PixelsFromTwips(height.twips);
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::MergedCells& merged) {
  for (const biff::MergeRange& range : merged.ranges) {
    if (range.first_row <= range.last_row && range.first_col <= range.last_col) {
      merges_.push_back(range);
    }
  }
  return Status::Ok();
}

Status WorkbookReader::Add(biff::CellValue cell) {
  if (cell.text_follows) pending_string_ = cells_.size();
  return AddCell(cell.col, cell.row, cell.xf, std::move(cell.text));
}

Status WorkbookReader::Add(biff::Cells cells) {
  for (biff::CellValue& cell : cells.cells) DV_RETURN_IF_ERROR(Add(std::move(cell)));
  return Status::Ok();
}

Status WorkbookReader::Add(const biff::SharedStringCell& cell) {
  if (cell.index >= sst_.size()) {
    return CorruptError("shared string " + std::to_string(cell.index) + " of " +
                        std::to_string(sst_.size()) + " does not exist");
  }
  return AddCell(cell.col, cell.row, cell.xf, sst_[cell.index]);
}

Status WorkbookReader::AddCell(int col, int row, std::uint16_t xf, std::string text) {
  if (col >= biff::kMaxCols) return CorruptError("cell in column " + std::to_string(col + 1));
  cells_.push_back({col, row, xf, std::move(text)});
  return Status::Ok();
}

void WorkbookReader::SetFormulaString(std::string text) {
  if (pending_string_) cells_[*pending_string_].text = std::move(text);
  pending_string_.reset();
}

std::optional<Rgb> WorkbookReader::Color(std::uint16_t index) const {
  if (index < biff::kFirstPaletteIndex) return biff::kFixedColors[index];
  if (index < biff::kFirstPaletteIndex + biff::kPaletteSize) {
    return palette_[index - biff::kFirstPaletteIndex];
  }
  return std::nullopt;  // a system colour: the default
}

void WorkbookReader::ApplyFormat(std::uint16_t xf_index, Cell& cell) const {
  // A cell whose format or font does not exist keeps the default look: a
  // quirk of some writers that costs nothing to tolerate.
  if (xf_index >= xfs_.size()) return;
  const biff::Xf& xf = xfs_[xf_index];
  if (xf.fill_pattern == biff::kSolidFill) cell.background = Color(xf.fill_color);
  switch (xf.alignment) {
    case biff::kAlignLeft:
      cell.alignment = Align::kLeft;
      break;
    case biff::kAlignCenter:
    case biff::kAlignCenterAcross:
      cell.alignment = Align::kCenter;
      break;
    case biff::kAlignRight:
      cell.alignment = Align::kRight;
      break;
    default:
      break;
  }
  if (xf.font >= fonts_.size()) return;
  const biff::Font& font = fonts_[xf.font];
  cell.font_color = Color(font.color);
  cell.font_style = FontStyle{font.bold, font.italic, font.underline};
  cell.font_size = biff::PixelsFromTwips(font.height_twips);
}

Result<StringGrid> WorkbookReader::BuildGrid() const {
  int cols = 0, rows = 0;
  for (const SheetCell& cell : cells_) {
    cols = std::max(cols, cell.col + 1);
    rows = std::max(rows, cell.row + 1);
  }
  if (std::size_t(cols) * std::size_t(rows) > kMaxGridCells) {
    return CorruptError("worksheet of " + std::to_string(cols) + " columns and " +
                        std::to_string(rows) + " rows is too large");
  }
  // The used range also counts formatted cells that some writers leave out;
  // it is believed as long as it stays within reason.
  if (std::size_t(std::max(cols, dim_cols_)) * std::size_t(std::max(rows, dim_rows_)) <=
      kMaxGridCells) {
    cols = std::max(cols, dim_cols_);
    rows = std::max(rows, dim_rows_);
  }
  GridLook look;
  if (default_col_width_) look.default_col_width = *default_col_width_;
  if (default_row_height_) look.default_row_height = *default_row_height_;
  if (!fonts_.empty()) look.font_size = biff::PixelsFromTwips(fonts_[0].height_twips);
  StringGrid grid(cols, rows, look);
  for (const biff::ColumnWidth& width : widths_) {
    for (int col = width.first; col <= std::min(width.last, cols - 1); ++col) {
      grid.SetColWidth(col, biff::PixelsFromColumnUnits(width.units));
    }
  }
  for (const auto& [row, twips] : row_heights_) {
    if (row < rows) grid.SetRowHeight(row, biff::PixelsFromTwips(twips));
  }
  for (const SheetCell& sheet_cell : cells_) {
    Cell cell;
    cell.text = sheet_cell.text;
    ApplyFormat(sheet_cell.xf, cell);
    grid.SetCell(sheet_cell.col, sheet_cell.row, std::move(cell));
  }
  // The grid merges within a row; a merge over several rows merges each.
  for (const biff::MergeRange& range : merges_) {
    if (range.first_col >= cols) continue;
    for (int row = range.first_row; row <= std::min(range.last_row, rows - 1); ++row) {
      grid.Merge(range.first_col, row, range.last_col - range.first_col + 1);
    }
  }
  return grid;
}

Result<std::vector<std::uint8_t>> WorkbookStream(Bytes file) {
  auto stream = ReadCompoundStream(file, "Workbook");
  if (stream.ok() || stream.status().code() != StatusCode::kNotFound) return stream;
  stream = ReadCompoundStream(file, "Book");
  if (stream.ok() || stream.status().code() != StatusCode::kNotFound) return stream;
  return CorruptError("file holds neither a \"Workbook\" nor a \"Book\" stream");
}

}  // namespace

Result<StringGrid> ReadWorkbook(std::span<const std::uint8_t> bytes) {
  DV_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> stream, WorkbookStream(bytes));
  return WorkbookReader(stream).Read();
}

Result<StringGrid> ImportWorkbook(FileSystem& fs, std::string_view path) {
  auto bytes = fs.ReadFile(path);
  if (!bytes.ok()) return bytes.status();
  auto grid = ReadWorkbook(AsBytes(*bytes));
  if (!grid.ok()) return grid.status().Prefixed("workbook \"" + std::string(path) + "\"");
  return grid;
}

}  // namespace dorvesta
