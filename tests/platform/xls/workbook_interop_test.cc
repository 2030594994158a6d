// Workbooks exchanged with other programs: xlrd reads ours, we read those of
// xlwt and LibreOffice. A test is skipped when its outside tool is missing
// (tools/install-deps.sh test installs them).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/os/env.h"
#include "platform/xls/workbook.h"

namespace dorvesta {
namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when a command could not be started or was ended by a signal, so it never
// looks like success.
struct CommandRun {
  int exit_code = -1;
  std::string output;
};

CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  // Error output joins the pipe, so that a failed check can print what the tool complained about.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  // The output is read to its end before pclose; a child blocked on a full pipe would never exit.
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
    run.output.append(buffer.data(), n);
  }
  // pclose returns a wait status and not the exit code, which has to be taken out of it.
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Keeps the shell from splitting or expanding a path. The text itself must contain no single
// quote, as that would end the quoting.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// A Python with xlrd and xlwt: the system's one, which may not be the first
// python3 on the path.
std::string FindPython() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    // The import succeeds only if both modules are there, so one run checks the interpreter and
    // its packages. The empty string means that no candidate qualified.
    if (RunCommand(std::string(python) + " -c 'import xlrd, xlwt'").exit_code == 0) return python;
  }
  return "";
}

std::string Fixture(const std::string& name) {
  return std::string(DORVESTA_SOURCE_DIR) + "/tests/fixtures/" + name;
}

// Gives each test a new folder, so files of the same name from parallel runs cannot meet.
class WorkbookInterop : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dorvesta-xls-XXXXXX").string();
    // A fatal failure here keeps the test body from running. dir_ is then still empty, and
    // TearDown has nothing to remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error code passed in, a failed removal does not throw and cannot fail a test that
    // passed.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  RealFileSystem files_;
};

// Splits output into lines and those into tab-separated fields. Empty fields are kept: "a", two
// tabs and "b" give three. The piece after the last tab is added separately, so every line has at
// least one field and reading f[0] is valid even for a blank line.
std::vector<std::vector<std::string>> Lines(const std::string& output) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(line.substr(start, tab - start));
    }
    fields.push_back(line.substr(start));
    lines.push_back(fields);
  }
  return lines;
}

TEST_F(WorkbookInterop, XlrdReadsOurTextsAndExactLook) {
  const std::string python = FindPython();
  ASSERT_FALSE(python.empty())
      << "python3 with xlrd and xlwt is not installed (./test installs it)";
  GridLook look;
  look.fixed_rows = 1;
  look.font_size = 9;
  look.alignment = Align::kCenter;
  look.fixed_font_style.bold = true;
  // Columns come first, then rows, and cells are addressed the same way. The script reports rows
  // first, hence "3", "4" below.
  StringGrid grid(4, 3, look);
  grid.SetText(0, 0, "Rh-hr");
  grid.Merge(0, 0, 3);
  grid.SetBackground(0, 0, kRed);
  grid.SetFontColor(0, 0, kWhite);
  grid.SetText(3, 0, "\xCE\xA9 Test Results");
  grid.SetText(0, 1,
               "37\xC2\xB0"
               "C/Antiglobulin");
  grid.SetText(1, 1, "\xC3\xA9");
  grid.SetBackground(1, 1, kSalmon);
  grid.SetFontStyle(2, 2, FontStyle{false, true, true});
  grid.SetAlignment(2, 2, Align::kRight);
  grid.SetColWidth(1, 47);
  grid.SetRowHeight(2, 2);
  ASSERT_TRUE(ExportWorkbook(files_, Path("panel.xls"), grid).ok());

  const CommandRun run =
      RunCommand(python + " " + Quote(Fixture("xls_describe.py")) + " " + Quote(Path("panel.xls")));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const auto lines = Lines(run.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], (std::vector<std::string>{"size", "3", "4"}));
  int cells = 0;
  bool merged = false;
  for (const auto& f : lines) {
    // The row is field 1 and the column field 2, the reverse of the order the grid takes. The text
    // comes last, in field 10.
    if (f[0] == "cell" && f.size() == 11) {
      const int row = std::stoi(f[1]);
      const int col = std::stoi(f[2]);
      SCOPED_TRACE("cell (" + f[2] + ", " + f[1] + ")");
      ++cells;
      // The expected values come from the grid itself, so the file must carry the look in force
      // for each cell, including what was only set as a default.
      EXPECT_EQ(f[10], grid.Text(col, row));
      EXPECT_EQ(f[3], ToHex(grid.EffectiveBackground(col, row)));
      EXPECT_EQ(f[4], ToHex(grid.EffectiveFontColor(col, row)));
      const FontStyle style = grid.EffectiveFontStyle(col, row);
      EXPECT_EQ(f[5] + f[6] + f[7], std::to_string(style.bold) + std::to_string(style.italic) +
                                        std::to_string(style.underline));
      // Heights are in twentieths of a point, and a pixel at 96 dpi is 15 of them: 9 * 15 = 135.
      // The row of 2 pixels below gives 30.
      EXPECT_EQ(f[8], "135");                             // 9 pixels
      EXPECT_EQ(f[9], col == 2 && row == 2 ? "3" : "2");  // right, else centred
    }
    // The upper bounds are exclusive: row 0 up to 1 and columns 0 up to 3, which is the span of
    // three cells merged above. Column 3 keeps its own text.
    if (f[0] == "merge") merged |= f == std::vector<std::string>{"merge", "0", "1", "0", "3"};
    if (f[0] == "height" && f[1] == "2") {
      EXPECT_EQ(f[2], "30");
    }
    // Widths are in 1/256 of a character 7 pixels wide: 47 * 256 / 7 = 1718.9, rounded to 1719.
    if (f[0] == "width" && f[1] == "1") {
      EXPECT_EQ(f[2], "1719");  // 47 pixels
    }
  }
  // The loop checks only the lines it meets. The count proves that all 4 * 3 cells were reported,
  // empty and merged ones included.
  EXPECT_EQ(cells, 12);
  EXPECT_TRUE(merged);
}

TEST_F(WorkbookInterop, ReadsWorkbookWrittenByXlwt) {
  const std::string python = FindPython();
  ASSERT_FALSE(python.empty())
      << "python3 with xlrd and xlwt is not installed (./test installs it)";
  const CommandRun run =
      RunCommand(python + " " + Quote(Fixture("xlwt_write.py")) + " " + Quote(Path("xlwt.xls")));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const Result<StringGrid> grid = ImportWorkbook(files_, Path("xlwt.xls"));
  ASSERT_TRUE(grid.ok()) << grid.status().message();
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(grid->RowCount(), 4);
  // Every cell comes back as text, whatever its type in the workbook: 2.5 without padding, a large
  // integer without an exponent, a boolean as "TRUE". The cells covered by the merged title are
  // empty.
  const std::vector<std::vector<std::string>> texts = {
      {"Programme \xC3\xA9 37\xC2\xB0"
       "C",
       "", ""},
      {"21 AbID Panel C", "RC", "2"},
      {"2.5", "-7", "1234567890"},
      {"TRUE", "0.1", "\xCE\xA9 Omega"},
  };
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_EQ(grid->Text(col, row), texts[row][col]);
  }
  EXPECT_EQ(ToHex(grid->EffectiveBackground(0, 0)), "#FF0000");
  EXPECT_EQ(ToHex(grid->EffectiveFontColor(0, 0)), "#FFFFFF");
  EXPECT_TRUE(grid->EffectiveFontStyle(0, 0).bold);
  EXPECT_FALSE(grid->EffectiveFontStyle(0, 1).bold);
  EXPECT_EQ(grid->EffectiveAlignment(0, 0), Align::kCenter);
  EXPECT_EQ(grid->At(0, 0).merge_span, 3);
  EXPECT_EQ(grid->ColWidth(0), 140);  // 5120 / 256 characters of 7 pixels
}

TEST_F(WorkbookInterop, ReadsWorkbookConvertedByLibreOffice) {
  // The shell exits with 127 when the program does not exist, so asking for the version is enough
  // to find out.
  ASSERT_EQ(RunCommand("soffice --version").exit_code, 0)
      << "LibreOffice is not installed (./test installs it)";
  ASSERT_TRUE(files_
                  .WriteFile(Path("codes.csv"),
                             "Programme;Prefix;Column;Screen IAT\n"
                             "08 AbScr 3 cells;8SS;1\n"
                             "22 AbID Panel A;RA;3.5\n"
                             "Caf\xC3\xA9 \xCE\xA9;;;37\xC2\xB0"
                             "C/Antiglobulin\n")
                  .ok());
  // Its own profile, so that parallel runs do not share one; CSV options:
  // ";" separated, '"' quoted, UTF-8.
  const std::string command =
      "timeout 90 soffice --headless --norestore -env:UserInstallation=file://" + Path("profile") +
      " --infilter=CSV:59,34,76,1 --convert-to xls --outdir " + Quote(dir_.string()) + " " +
      Quote(Path("codes.csv"));
  // The timeout ends a hanging conversion with a nonzero exit code. The result keeps the base
  // name, so codes.csv becomes codes.xls in the same folder.
  const CommandRun run = RunCommand(command);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const Result<StringGrid> grid = ImportWorkbook(files_, Path("codes.xls"));
  ASSERT_TRUE(grid.ok()) << grid.status().message();
  // The second line has only three fields, yet the grid is as wide as the widest line.
  EXPECT_EQ(grid->ColCount(), 4);
  EXPECT_EQ(grid->RowCount(), 4);
  EXPECT_EQ(grid->Text(0, 0), "Programme");
  EXPECT_EQ(grid->Text(3, 0), "Screen IAT");
  EXPECT_EQ(grid->Text(0, 1), "08 AbScr 3 cells");
  // A whole number must read "1" and not "1.0", even where the conversion stored it as a number.
  EXPECT_EQ(grid->Text(2, 1), "1");
  EXPECT_EQ(grid->Text(2, 2), "3.5");
  EXPECT_EQ(grid->Text(0, 3), "Caf\xC3\xA9 \xCE\xA9");
  EXPECT_EQ(grid->Text(2, 3), "");
  EXPECT_EQ(grid->Text(3, 3),
            "37\xC2\xB0"
            "C/Antiglobulin");
}

}  // namespace
}  // namespace dorvesta
