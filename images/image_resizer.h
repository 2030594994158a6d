// Image resizing: the pictures waiting in the grid-image folder are scaled by
// the configured percentage and moved into the folder of resized pictures.
#ifndef DORVESTA_IMAGES_IMAGE_RESIZER_H_
#define DORVESTA_IMAGES_IMAGE_RESIZER_H_

#include <string_view>

#include "platform/base/status.h"
#include "platform/files/file_system.h"

namespace dorvesta {

// Whether pictures are scaled at all: not with the factor "100" or without
// a destination folder.
bool ResizingOn(std::string_view ResizeFactor, std::string_view ResizedImageDest);

// Scales every "*.jpg" picture of `GridDest` (any case, in name order) by
// `ResizeFactor` percent, writes it whole as `ResizedImageDest` "/" name
// (ResizedPicturePath; messages name the source as ResizeSourcePath does)
// (JPEG quality 90, replacing a file of that name) and deletes the source.
// The scaled size is round(W x f) by round(H x f), halves to even, with
// f = factor / 100, by nearest pixel, and at least 1 x 1.
//
// Does nothing when `ResizeFactor` is exactly "100" or `ResizedImageDest` is
// empty. Errors, raised when the first picture is processed so that the
// pictures stay in `GridDest`: kConversion for a factor that is not a whole
// number, kInvalid for a factor of 0 or below or one that makes a picture too
// large to hold. A picture that cannot be read or written stops the run with
// its error; the pictures before it have moved. Failed deletions are
// ignored.
Status ResizeImages(FileSystem& fs, std::string_view GridDest, std::string_view ResizedImageDest,
                    std::string_view ResizeFactor);

}  // namespace dorvesta

#endif  // DORVESTA_IMAGES_IMAGE_RESIZER_H_
