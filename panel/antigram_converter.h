// The antigram data converter: turns an antigram data file (".dat"),
// delivered for a new reagent lot, into the lot's panel document.
//
// The data is Base64 text, each line decoded on its own by the bit routines
// below (which differ from a standard decoder on lines that are not whole
// four-character groups; such lines, and every other sign of damage, are
// refused first: panel/antigram_check.h). The decoded text holds the kit
// identifier, the expiry field, two unused fields, then the cell records,
// two trailer characters, and the start of the next lot, which carries the
// end marker.
// The format is described in doc/formats/antigram-data.md.
//
// The work of Button3Click, after the cycle has loaded the data file:
//   Memo5 = PrepareAntigramLines(lines of the file);
//   conversion = Require(ConvertAntigramFile(fs, Memo5, Grid_Source));
//   SubType = conversion.SubType;
#ifndef DORVESTA_PANEL_ANTIGRAM_CONVERTER_H_
#define DORVESTA_PANEL_ANTIGRAM_CONVERTER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_document.h"
#include "platform/base/calendar.h"
#include "platform/base/status.h"
#include "platform/files/file_system.h"
#include "platform/text/text_list.h"

namespace dorvesta {

// The binary digits of n, most significant first, padded with "0" on the
// left to six characters (never cut); "000000" for n <= 0.
std::string IntToBin6(int n);
// Six bits per character of `s`: its place in the Base64 alphabet, or
// "000000" for any other character ("=", a blank...). `s` is 8-bit text.
std::string Decodetobin(std::string_view s);
// The bit string as a binary number; each "1" counts, any other character
// is 0; "" gives 0. Only the last 32 bits of a longer string count.
std::uint32_t BinToInt(std::string_view s);
// Appends to `text` one character per group of 8 bits of `bits` (the last
// group may be shorter): the first group always, further groups while their
// offset is at most the length minus 4. A group worth 0 gives nothing.
void codefrombin(std::string_view bits, std::string& text);

// The intake step of the cycle: the file's lines without its first line,
// and without the first 28 characters of its second line.
TextList PrepareAntigramLines(const TextList& file_lines);

// The previous panel documents of re-issued lots are kept in this folder of
// the panel folder, as "<kit>_<yyyymmddhhnnss>.xml" (the time they were
// replaced), and never purged.
inline constexpr std::string_view kPanelHistoryFolder = "History";

// What the conversion did to the lot's panel document.
struct PanelReplacement {
  enum class Kind {
    kNew,       // the lot had no document: it has one now
    kSame,      // the lot's document says the same: nothing was written
    kReissued,  // the lot's document said something else: it was kept, then replaced
  };
  Kind kind = Kind::kNew;
  std::string document_path;
  std::string kept_path;             // kReissued: the dated copy of the previous document
  std::vector<std::string> changes;  // kReissued: what differs (DescribePanelChanges)
};

struct AntigramConversion {
  // All texts are UTF-8, converted from the decoded Windows-1252 bytes.
  std::string kit;                   // kit identifier, checked to be a file name part
  std::string expiry;                // 10 characters (fewer when the text ends sooner)
  std::string type;                  // "OCD SURGISCREEN"...; empty for an unknown kit
  std::string SubType;               // "0.8%" or empty
  std::string memo4;                 // text of "memo4.txt": all decoded text gathered
  std::string memo7;                 // text of "memo7.txt": the panel's part
  std::vector<std::string> records;  // the cell records cut from it
  std::string document;              // the panel document, one line ending in CR LF
  PanelReplacement replacement;      // set by ConvertAntigramFile
};

// The whole conversion of the prepared lines.
//
// Failures (kCorrupt, the data file should be kept): a line that is not
// sound Base64 or decodes to a control character (CheckAntigramLines); no
// line brings the end marker beyond position 10 of the gathered text; a
// cell record with another number of fields than a cell has (its antigen
// values would be shifted), an antigen value that is no typing
// (IsAntigenTyping), or a special typing field that is not a quoted text; a
// value that a panel document cannot carry. kInvalid: the kit identifier
// cannot be a file name.
Result<AntigramConversion> ConvertAntigram(const TextList& Memo5);

// Converts and writes "memo4.txt", "memo7.txt" and "<kit>.xml" into the panel
// folder, each one line followed by CR LF in Windows-1252, each written
// whole under a temporary name. When the kit has a document already: if it
// says the same, nothing is written (kSame); otherwise its bytes are first
// kept, whole, in the history folder under the time `now`, and only then is
// it replaced (kReissued; a previous document that cannot be read is kept
// and replaced too, its changes saying why). When the conversion or the
// keeping fails, nothing is replaced: the panel folder, the lot's document
// included, stays as it was.
Result<AntigramConversion> ConvertAntigramFile(FileSystem& fs, const TextList& Memo5,
                                               std::string_view Grid_Source, LocalTime now);

}  // namespace dorvesta

#endif  // DORVESTA_PANEL_ANTIGRAM_CONVERTER_H_
