// Writing antigram data files (".dat") from a readable panel description:
// the tool make-antigram-dat and the tests use it to make data files of
// known content, in the shape the converter reads.
//
// A description is UTF-8 text, one "key: value" a line; "#" starts a
// comment line. Keys:
//   kit:     kit identifier ("8SS5512")
//   expiry:  the expiry field ("2025-10-31T23:59:59"; its first 10
//            characters are the expiry)
//   product: the product field ("0.8% SURGISCREEN")
//   count:   the cell-count field (default: the number of cells)
//   trailer: the two characters after the last record (default "BB")
//   next:    the start of the data that follows the panel: it must begin
//            with the end marker's two characters ("8SS5513,...")
//   cell:    one line per cell, five columns separated by "|":
//            leading field (may be empty: no leading field) | Rh phenotype |
//            donor | the 28 antigen values separated by blanks, "-" for an
//            empty value | the special typing field as the data holds it,
//            quotes included ("" when there is none)
#ifndef DORVESTA_TESTING_ANTIGRAM_DATA_WRITER_H_
#define DORVESTA_TESTING_ANTIGRAM_DATA_WRITER_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_layout.h"
#include "platform/base/status.h"

namespace dorvesta {

struct AntigramCellDescription {
  std::string lead;  // empty: the record has no leading field
  std::string rh;
  std::string donor;
  std::array<std::string, panel::kAntigenCount> antigens;
  std::string special = "\"\"";  // quotes included
};

struct AntigramDescription {
  std::string kit;
  std::string expiry;
  std::string product;
  std::string count;  // empty: the number of cells
  std::string trailer = "BB";
  std::string next;
  std::vector<AntigramCellDescription> cells;
};

Result<AntigramDescription> ParseAntigramDescription(std::string_view description);

// The decoded text of the data (UTF-8): fields, records, trailer, next.
std::string AntigramDecodedText(const AntigramDescription& lot);

// The bytes of the ".dat" file (Windows-1252, CR LF): a first line naming the
// product and lot, a second line "DAT;B64;LEN=nnnnnn;SUM=nnnn;" followed by
// the first 48 Base64 characters, then lines of 76 characters; each line
// decodes on its own.
std::string WriteAntigramData(const AntigramDescription& lot);

}  // namespace dorvesta

#endif  // DORVESTA_TESTING_ANTIGRAM_DATA_WRITER_H_
