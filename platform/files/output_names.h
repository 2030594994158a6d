// The names and paths of the files the system writes. Every output whose
// name holds an outside value (a sample identifier or a panel type from a
// result file, a kit identifier from antigram data) is named here: the value
// is checked by CheckFileNamePart before it becomes part of a name, and the
// folder and the name are joined by JoinPath (an empty folder is the working
// directory).
#ifndef DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_
#define DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_

#include <string>
#include <string_view>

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

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_FILES_OUTPUT_NAMES_H_
