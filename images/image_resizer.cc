#include "images/image_resizer.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/abandon.h"
#include "platform/base/numbers.h"
#include "platform/files/output_names.h"
#include "platform/graphics/jpeg.h"

namespace dorvesta {
namespace {

// A scaled picture larger than this is refused rather than allocated (a
// factor typed with a few zeros too many).
constexpr long long kMaxScaledPixels = 100'000'000;

// The factor as a whole number above 0.
Result<long long> ParseFactor(std::string_view text) {
  const Result<int> value = StrToInt(text);
  if (!value.ok()) {
    return ConversionError("ResizeFactor \"" + std::string(text) + "\" is not a whole number");
  }
  if (*value <= 0) {
    return InvalidError("ResizeFactor \"" + std::string(text) +
                        "\" must be above 0: the pictures are left in place");
  }
  return static_cast<long long>(*value);
}

Status ResizeOne(FileSystem& fs, const std::string& source, const std::string& target,
                 double factor) {
  DV_ASSIGN_OR_RETURN(const std::string bytes, fs.ReadFile(source));
  DV_ASSIGN_OR_RETURN(const Bitmap picture, DecodeJpeg(bytes));
  // A picture never shrinks to nothing: at least one pixel each way.
  const long long width = std::max(1LL, RoundHalfEven(picture.width() * factor));
  const long long height = std::max(1LL, RoundHalfEven(picture.height() * factor));
  if (width > kMaxScaledPixels / height) {
    return InvalidError("the scaled picture would be " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels: too large");
  }
  const Bitmap scaled = ScaleNearest(picture, static_cast<int>(width), static_cast<int>(height));
  DV_ASSIGN_OR_RETURN(const std::string jpeg, EncodeJpeg(scaled, kJpegQuality));
  return WriteFileAtomically(fs, target, jpeg);
}

}  // namespace

// Compares text, not numbers: "100" with a blank beside it already counts as resizing.
bool ResizingOn(std::string_view ResizeFactor, std::string_view ResizedImageDest) {
  return ResizeFactor != "100" && !ResizedImageDest.empty();
}

Status ResizeImages(FileSystem& fs, std::string_view GridDest, std::string_view ResizedImageDest,
                    std::string_view ResizeFactor) {
  if (!ResizingOn(ResizeFactor, ResizedImageDest)) return Status::Ok();
  DV_ASSIGN_OR_RETURN(const std::vector<DirEntry> entries,
                      fs.List(ResizeSourceFolder(GridDest), "*.jpg"));
  std::optional<double> factor;
  std::vector<std::string> resized;  // the pictures whose copies are written
  Status status;
  for (const DirEntry& entry : entries) {
    // A folder whose name ends in ".jpg" is no picture.
    if (!entry.is_regular()) continue;
    if (!factor) {
      const Result<long long> percent = ParseFactor(ResizeFactor);
      if (!percent.ok()) {
        status = percent.status();
        break;
      }
      factor = static_cast<double>(*percent) / 100.0;
    }
    const std::string source = ResizeSourcePath(GridDest, entry.name);
    status = ResizeOne(fs, source, ResizedPicturePath(ResizedImageDest, entry.name), *factor)
                 .Prefixed("resizing the picture \"" + source + "\"");
    if (!status.ok()) break;
    resized.push_back(source);
  }
  if (resized.empty()) return status;
  // The copies' names are on the disk, in one sync, before the pictures they
  // replace go.
  DV_RETURN_IF_ERROR(fs.SyncFolder(ResizedImageDest));
  for (const std::string& source : resized) IgnoreFailure(fs.RemoveFile(source));
  return status;
}

}  // namespace dorvesta
