// Result images: the pictures of the result view that the laboratory keeps,
// their names, when the Autores setting lets each of them be written, and
// writing one into its folder.
//
// The picture itself is drawn by the renderer and encoded by the JPEG codec;
// this module only decides and names, and writes the bytes it is given.
#ifndef DORVESTA_ANALYSIS_RESULT_IMAGES_H_
#define DORVESTA_ANALYSIS_RESULT_IMAGES_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

// The points of the analysis at which a picture of the view is taken.
enum class ImagePoint {
  kGridInLoop,        // grid image of a panel closed inside the loop -> GridDest
  kResolutionInLoop,  // resolution image of a panel closed inside the loop -> ResolvDest
  kGridLast,          // grid image of the last panel -> GridDest
  kResolutionLast,    // resolution image of the last panel -> ResolvDest
  kConsolidated,      // image of the 14-cell consolidation -> GridDest
  kFinal,             // final image after the file is closed -> ResolvDest
};

// Whether the Autores setting lets the picture of `point` be written:
// grid images with "NO" or "BOTH"; resolution, consolidated and final images
// with "YES" or "BOTH". The comparison is exact: any other text (lower case
// included) writes no picture.
bool AutoresAllows(ImagePoint point, std::string_view Autores);

// The setting of the folder the picture of `point` goes into: "GridDest"
// for the grid and consolidated images, "ResolvDest" for the others.
std::string_view PictureFolderSetting(ImagePoint point);

// Whether writing the picture of `point` hands its name to the LIS upload:
// every point except the resolution image of a panel closed inside the loop.
bool PointNotifiesLis(ImagePoint point);

// Deletes the picture `underscore_name` of `folder` (PicturePath; the name a
// picture of the sample gets without subtype and type, BlankTypePictureFileName;
// a failure is ignored: usually there is no such file), then writes `jpeg`
// whole as the picture `file_name` (PictureFileName), replacing a file of
// that name. Returns the bare file name, the text handed to the
// LIS upload. Fails with kInvalid, before touching the folder, when a name
// could leave the folder or is not a Windows file name (CheckFileNamePart),
// and with the file system's error when the picture cannot be written;
// nothing half-written is left under the picture's name.
Result<std::string> SaveResultImage(FileSystem& fs, std::string_view folder,
                                    const std::string& file_name,
                                    const std::string& underscore_name, std::string_view jpeg);

}  // namespace dorvesta

#endif  // DORVESTA_ANALYSIS_RESULT_IMAGES_H_
