#include "analysis/result_images.h"

#include "platform/base/abandon.h"
#include "platform/files/paths.h"

namespace dorvesta {

std::string ImageFileName(std::string_view OID, std::string_view SubType, std::string_view Typec,
                          std::string_view RDT) {
  std::string name;
  name.append(OID).append("_").append(SubType).append(Typec).append("_").append(RDT);
  return name + ".JPG";
}

std::string UnderscoreImageFileName(std::string_view OID, std::string_view RDT) {
  return ImageFileName(OID, "", "", RDT);
}

bool AutoresAllows(ImagePoint point, std::string_view Autores) {
  switch (point) {
    case ImagePoint::kGridInLoop:
    case ImagePoint::kGridLast:
      return Autores == "NO" || Autores == "BOTH";
    case ImagePoint::kResolutionInLoop:
    case ImagePoint::kResolutionLast:
    case ImagePoint::kConsolidated:
    case ImagePoint::kFinal:
      return Autores == "YES" || Autores == "BOTH";
  }
  return false;
}

bool PointNotifiesLis(ImagePoint point) { return point != ImagePoint::kResolutionInLoop; }

Result<std::string> SaveResultImage(FileSystem& fs, std::string_view folder,
                                    const std::string& file_name,
                                    const std::string& underscore_name, std::string_view jpeg) {
  // The folder is joined with "/" as written, so that an empty folder gives
  // a path at the root, as the laboratory's configuration has always meant.
  const std::string base = std::string(folder) + "/";
  // The name is made of values read from the result file; one that could
  // leave the folder (a separator, "..") is refused before anything changes.
  // The sample identifier in it is at most kMaxNamePartCharacters long; the
  // whole name may be as long as Windows allows.
  DV_RETURN_IF_ERROR(CheckFileNamePart(file_name, "picture file name", kMaxFileNameCharacters));
  DV_RETURN_IF_ERROR(
      CheckFileNamePart(underscore_name, "picture file name", kMaxFileNameCharacters));
  IgnoreFailure(fs.RemoveFile(base + underscore_name));
  DV_RETURN_IF_ERROR(WriteFileAtomically(fs, base + file_name, jpeg)
                         .Prefixed("saving the picture \"" + base + file_name + "\""));
  return file_name;
}

}  // namespace dorvesta
