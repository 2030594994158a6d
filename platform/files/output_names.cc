#include "platform/files/output_names.h"

#include <algorithm>
#include <cctype>

#include "platform/files/paths.h"

namespace dorvesta {

// The report folder's index files: "index.html" and its kin.
constexpr std::string_view kReportIndexName = "index";

namespace {

constexpr std::string_view kSampleIdentifier = "sample identifier";

// `folder` joined with `OID` + `suffix`, once the identifier is checked.
Result<std::string> SamplePath(std::string_view folder, std::string_view OID,
                               std::string_view suffix) {
  // The check sees the identifier without its suffix: 100 characters pass, and with ".cells.txt"
  // the name then has 110.
  DV_RETURN_IF_ERROR(CheckFileNamePart(OID, kSampleIdentifier));
  return JoinPath(folder, std::string(OID) + std::string(suffix));
}

}  // namespace

Result<std::string> CandidateListPath(std::string_view Consolidated, std::string_view OID) {
  return SamplePath(Consolidated, OID, ".txt");
}

Result<std::string> ReportFilePath(std::string_view ReportDest, std::string_view OID,
                                   std::string_view extension) {
  if (EqualsIgnoringCase(OID, kReportIndexName)) {
    return InvalidError("the sample identifier \"" + std::string(OID) +
                        "\" names the index of the report folder");
  }
  return SamplePath(ReportDest, OID, extension);
}

Result<std::string> SampleJournalPath(std::string_view OID) {
  return SamplePath(kSampleJournalFolder, OID, ".txt");
}

Result<std::string> EvidenceFilePath(std::string_view ReportDest, std::string_view OID) {
  return ReportFilePath(ReportDest, OID, ".cells.txt");
}

Result<std::string> ReportPagePath(std::string_view ReportDest, std::string_view OID) {
  return ReportFilePath(ReportDest, OID, ".html");
}

Result<std::string> ReportJsonPath(std::string_view ReportDest, std::string_view OID) {
  return ReportFilePath(ReportDest, OID, ".json");
}

std::string ReportIndexPath(std::string_view ReportDest, std::string_view extension) {
  return JoinPath(ReportDest, std::string(kReportIndexName) + std::string(extension));
}

Result<std::string> UploadPath(std::string_view InfoToLis, std::string_view InfoToLisPrefix,
                               std::string_view OID, int n) {
  DV_RETURN_IF_ERROR(CheckFileNamePart(OID, kSampleIdentifier));
  std::string name(InfoToLisPrefix);
  name.append(OID).append("_").append(std::to_string(n)).append(".UPL");
  return JoinPath(InfoToLis, name);
}

std::string PictureFileName(std::string_view OID, std::string_view SubType, std::string_view Typec,
                            std::string_view RDT) {
  std::string name;
  name.append(OID).append("_").append(SubType).append(Typec).append("_").append(RDT);
  return name + ".JPG";
}

std::string BlankTypePictureFileName(std::string_view OID, std::string_view RDT) {
  // Both underscores stay around the empty middle: "S1" and "R" give "S1__R.JPG".
  return PictureFileName(OID, "", "", RDT);
}

Result<std::string> PicturePath(std::string_view folder, std::string_view file_name) {
  // The sample identifier in the name is at most kMaxNamePartCharacters
  // long; the whole name may be as long as Windows allows.
  DV_RETURN_IF_ERROR(CheckFileNamePart(file_name, "picture file name", kMaxFileNameCharacters));
  return JoinPath(folder, file_name);
}

// Joining an empty name leaves the folder with a closing separator: "Grid" becomes "Grid\", while
// "Grid\" and an empty folder stay unchanged.
std::string ResizeSourceFolder(std::string_view GridDest) { return ResizeSourcePath(GridDest, ""); }

std::string ResizeSourcePath(std::string_view GridDest, std::string_view name) {
  return JoinPath(GridDest, name, '\\');
}

std::string ResizedPicturePath(std::string_view ResizedImageDest, std::string_view name) {
  return JoinPath(ResizedImageDest, name);
}

Result<std::string> HistoricalWorkbookPath(std::string_view Typec, std::string_view OID) {
  // Each part has its own limit of 100 characters, so the longest name is 100 + 1 + 100 + 4 = 205,
  // within the 255 Windows accepts.
  DV_RETURN_IF_ERROR(CheckFileNamePart(Typec, "panel type"));
  DV_RETURN_IF_ERROR(CheckFileNamePart(OID, kSampleIdentifier));
  return JoinPath(kHistoricalGridFolder, std::string(Typec) + "_" + std::string(OID) + ".xls");
}

Result<std::string> PanelDocumentPath(std::string_view folder, std::string_view kit) {
  // The kit is judged alone: "K1." is refused although ".xml" would follow its dot.
  DV_RETURN_IF_ERROR(CheckFileNamePart(kit, "kit identifier"));
  return JoinPath(folder, std::string(kit) + ".xml");
}

void SampleOutputIndex::AddFolder(std::string_view folder, const std::vector<std::string>& names,
                                  const std::vector<std::string>& heads) {
  for (const std::string& name : names) {
    const std::string folded = FoldNameCase(name);
    for (const std::string& head : heads) {
      if (!folded.starts_with(FoldNameCase(head))) continue;
      entries_.emplace(folded.substr(head.size()),
                       std::pair(name.substr(head.size()), JoinPath(folder, name)));
    }
  }
}

void SampleOutputIndex::AddSample(std::string_view OID) {
  entries_.emplace(FoldNameCase(OID), std::pair(std::string(OID), std::string()));
}

std::optional<SampleOutputIndex::Twin> SampleOutputIndex::FindTwin(std::string_view OID) const {
  const std::string folded = FoldNameCase(OID);
  for (auto it = entries_.lower_bound(folded);
       it != entries_.end() && it->first.starts_with(folded); ++it) {
    const std::string& rest = it->second.first;
    const bool whole =
        rest.size() == OID.size() || rest[OID.size()] == '.' || rest[OID.size()] == '_';
    const std::string_view spelled = std::string_view(rest).substr(0, OID.size());
    if (whole && spelled != OID) return Twin{std::string(spelled), it->second.second};
  }
  return std::nullopt;
}

}  // namespace dorvesta
