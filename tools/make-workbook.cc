// make-workbook in.csv out.xls
//
// Writes a semicolon-separated UTF-8 text file as an Excel 97-2003 workbook,
// one line a row, one field a cell, all as text. Used to make the example
// reference workbooks from their readable sources.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "platform/text/text_list.h"
#include "platform/xls/workbook.h"

namespace dorvesta {
namespace {

std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = line.find(';', start);
    fields.emplace_back(line.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

int Main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-workbook in.csv out.xls\n");
    return 2;
  }
  RealFileSystem fs;
  const Result<std::string> text = fs.ReadFile(argv[1]);
  if (!text.ok()) {
    std::fprintf(stderr, "%s\n", text.status().message().c_str());
    return 1;
  }
  std::string_view content = *text;
  if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
  std::vector<std::vector<std::string>> rows;
  std::size_t cols = 0;
  const TextList lines = TextList::FromText(content);
  for (const std::string& line : lines.lines()) {
    rows.push_back(Fields(line));
    cols = std::max(cols, rows.back().size());
  }
  StringGrid grid(static_cast<int>(cols), static_cast<int>(rows.size()));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t col = 0; col < rows[row].size(); ++col) {
      grid.SetText(static_cast<int>(col), static_cast<int>(row), rows[row][col]);
    }
  }
  const Status written = ExportWorkbook(fs, argv[2], grid);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace dorvesta

int main(int argc, char** argv) { return dorvesta::Main(argc, argv); }
