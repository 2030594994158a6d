/*
 * Answers fixed questions about an image point (may it be written, which folder setting applies,
 * is its name passed on) and stores finished picture bytes. The decision functions keep no state
 * and do not call one another. SaveResultImage consults none of them, so the Autores check and the
 * choice of folder belong before the call.
 */
#include "analysis/result_images.h"

#include "platform/base/abandon.h"
#include "platform/files/output_names.h"

namespace dorvesta {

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
  // Reached only by a value outside the enumerators, which writes no picture.
  return false;
}

std::string_view PictureFolderSetting(ImagePoint point) {
  switch (point) {
    case ImagePoint::kGridInLoop:
    case ImagePoint::kGridLast:
    case ImagePoint::kConsolidated:
      return "GridDest";
    case ImagePoint::kResolutionInLoop:
    case ImagePoint::kResolutionLast:
    case ImagePoint::kFinal:
      return "ResolvDest";
  }
  return "ResolvDest";
}

bool PointNotifiesLis(ImagePoint point) { return point != ImagePoint::kResolutionInLoop; }

Result<std::string> SaveResultImage(FileSystem& fs, std::string_view folder,
                                    const std::string& file_name,
                                    const std::string& underscore_name, std::string_view jpeg) {
  // The name is made of values read from the result file; one that could
  // leave the folder (a separator, "..") is refused before anything changes.
  DV_ASSIGN_OR_RETURN(const std::string path, PicturePath(folder, file_name));
  DV_ASSIGN_OR_RETURN(const std::string underscore_path, PicturePath(folder, underscore_name));
  // Removal comes before the write: if both names are equal, the reverse order would delete the
  // new picture.
  IgnoreFailure(fs.RemoveFile(underscore_path));
  DV_RETURN_IF_ERROR(
      WriteFileAtomically(fs, path, jpeg).Prefixed("saving the picture \"" + path + "\""));
  return file_name;
}

}  // namespace dorvesta
