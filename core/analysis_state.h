// The analysis state: the program-wide variables through which the handlers
// pass data, in one record: the configuration, the values read from the
// result file (tempstr among them, the work text that also hands an image
// name to the LIS upload), then the cycle's, the panel's and the
// identification's values. Strings start empty, numbers
// at 0, flags false; nothing is kept between runs of the program.
#ifndef DORVESTA_CORE_ANALYSIS_STATE_H_
#define DORVESTA_CORE_ANALYSIS_STATE_H_

#include <array>
#include <string>

#include "analysis/result_parser.h"
#include "core/config.h"
#include "platform/base/calendar.h"
#include "platform/text/string_grid.h"
#include "platform/text/text_list.h"

namespace dorvesta {

struct AnalysisState : Config, ResultFileData {
  // Cycle state.
  std::string SR_Name;               // name of the entry the cycle stands on
  LocalTime TempTime;                // cut-off of the purge
  std::string OpenDialog1_FileName;  // the current file path

  // Panel state, written by the panel loader.
  bool xmlExists = false;
  std::string flagNoXML;
  std::string Typec;
  std::string SubType;

  // Result placement.
  std::string RDT2;  // RDT as the view shows it: DD/MM/YYYY HH:NN:SS
  std::string grille_precedente;
  int lignGrille = 0;

  // Identification.
  std::array<std::string, 31> ColorPlus;
  std::string conso_chain;

  // Hidden text lists and grids. A result file is read as XML into its
  // samples (Assistant::samples_), not into lines: no list holds its lines or
  // the sorter's moved block.
  TextList Memo2, Memo5, Memo10;
  StringGrid TempGrid{kTempGridColumns, 2};
  StringGrid Panel_grid;
  StringGrid Grille_colonnes;
  StringGrid table_antigènes;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_ANALYSIS_STATE_H_
