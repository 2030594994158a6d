// The names and paths of the files the system writes. Every output whose
// name holds an outside value (a sample identifier or a panel type from a
// result file, a kit identifier from antigram data) is named here: the value
// is checked by CheckFileNamePart before it becomes part of a name, and the
// folder and the name are joined by JoinPath (an empty folder is the working
// directory).
#ifndef DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_
#define DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace dorvesta {

// The folder of the historical grid workbooks, relative to the working
// directory.
inline constexpr std::string_view kHistoricalGridFolder = "Historical_grid";
// The folder of the samples' journals (what was uploaded and analysed),
// relative to the working directory.
inline constexpr std::string_view kSampleJournalFolder = "Journal";

// Each function below fails with kInvalid, naming the value, when an outside
// value it takes cannot be part of a file name (CheckFileNamePart): `OID` as
// the "sample identifier", `Typec` as the "panel type", `kit` as the "kit
// identifier".

// The candidate list of a sample: `<Consolidated>/<OID>.txt`.
Result<std::string> CandidateListPath(std::string_view Consolidated, std::string_view OID);

// The journal of a sample: `Journal/<OID>.txt`.
Result<std::string> SampleJournalPath(std::string_view OID);

// The identification report of a sample in `ReportDest`: the evidence file
// `<OID>.cells.txt`, the page `<OID>.html` and the data `<OID>.json`, or
// any of its files `<OID><extension>`. A sample identifier "index" (in any
// case) is refused: its files would be the day's index.
Result<std::string> EvidenceFilePath(std::string_view ReportDest, std::string_view OID);
Result<std::string> ReportPagePath(std::string_view ReportDest, std::string_view OID);
Result<std::string> ReportJsonPath(std::string_view ReportDest, std::string_view OID);
Result<std::string> ReportFilePath(std::string_view ReportDest, std::string_view OID,
                                   std::string_view extension);

// The day's index of the reports in `ReportDest`: `index<extension>`.
std::string ReportIndexPath(std::string_view ReportDest, std::string_view extension);

// The n-th LIS upload file of a sample (n from 0):
// `<InfoToLis>/<InfoToLisPrefix><OID>_<n>.UPL`. The prefix is the
// laboratory's own setting and is taken as it is.
Result<std::string> UploadPath(std::string_view InfoToLis, std::string_view InfoToLisPrefix,
                               std::string_view OID, int n);

// The picture of the result view: `<OID>_<SubType><Typec>_<RDT>.JPG` (the
// subtype and the type follow each other without separator). The name is
// checked as a whole when it is joined to its folder (PicturePath).
std::string PictureFileName(std::string_view OID, std::string_view SubType, std::string_view Typec,
                            std::string_view RDT);
// The name a picture gets when its subtype and type are both empty:
// `<OID>__<RDT>.JPG`.
std::string BlankTypePictureFileName(std::string_view OID, std::string_view RDT);
// `<folder>/<file_name>`. Fails with kInvalid when the name is not a file
// name of at most kMaxFileNameCharacters characters ("picture file name").
Result<std::string> PicturePath(std::string_view folder, std::string_view file_name);

// The resizing of the pictures: the folder listed for them is written
// `<GridDest>\`, and a picture found there `<GridDest>\<name>`, the form in
// which the laboratory has always seen them in messages; the scaled copy is
// `<ResizedImageDest>/<name>`. `name` comes from the listing of the folder.
std::string ResizeSourceFolder(std::string_view GridDest);
std::string ResizeSourcePath(std::string_view GridDest, std::string_view name);
std::string ResizedPicturePath(std::string_view ResizedImageDest, std::string_view name);

// The historical grid workbook of a sample for a panel type:
// `Historical_grid/<Typec>_<OID>.xls`. Which types keep one is the
// analysis's decision.
Result<std::string> HistoricalWorkbookPath(std::string_view Typec, std::string_view OID);

// The panel document of a kit: `<folder>/<kit>.xml`.
Result<std::string> PanelDocumentPath(std::string_view folder, std::string_view kit);

// Where names ignore case (Windows, network shares) the outputs of samples
// whose identifiers differ only in case ("24A0031590", "24a0031590") are
// one file: one sample's picture, workbook or candidate list would replace or
// feed the other's. The index holds the names of the output folders and the
// samples whose outputs are on their way, and finds the twin of a sample
// identifier: the same ignoring case, spelled otherwise. The rule is the
// same whatever the file system.
class SampleOutputIndex {
 public:
  struct Twin {
    std::string OID;   // the twin's spelling of the identifier
    std::string path;  // the output that holds it; empty for a sample on its way
  };

  // Adds the names listed in the output folder `folder`. In each name the
  // sample identifier follows one of `heads` (compared ignoring case; the
  // empty head: it begins the name) and is followed by "." or "_".
  void AddFolder(std::string_view folder, const std::vector<std::string>& names,
                 const std::vector<std::string>& heads = {""});
  // A sample taken up whose outputs may not exist yet.
  void AddSample(std::string_view OID);
  // The twin of `OID`, if any.
  std::optional<Twin> FindTwin(std::string_view OID) const;

 private:
  // By the folded name after its head: the text that follows the head, and
  // the path of the output.
  std::multimap<std::string, std::pair<std::string, std::string>> entries_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_
