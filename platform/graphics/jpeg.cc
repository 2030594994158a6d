#include "platform/graphics/jpeg.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace dorvesta {
namespace {

// Pictures larger than this are refused on decoding rather than allocated.
constexpr long long kMaxDecodedPixels = 100'000'000;

// Room for the encoding of a picture like the views: three eighths of a byte
// a pixel holds them at quality 90 without growing (a grown buffer copies
// what was written and fills the rest with zeros).
std::size_t EncodedSizeGuess(const Bitmap& bitmap) {
  return static_cast<std::size_t>(bitmap.width()) * bitmap.height() * 3 / 8 + 4096;
}

// libjpeg's default error exit ends the process. Ours keeps the message and
// jumps back to the call, which turns it into a Status. Nothing with a
// destructor lives between the setjmp and the libjpeg calls that may jump.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (a truncated file, for one) are not fatal to libjpeg, but a
// picture decoded from a damaged file must not pass for the original: they
// are kept and reported as errors by the decoder.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->num_warnings++ == 0) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
  }
}

void InstallErrorManager(ErrorManager& manager) {
  jpeg_std_error(&manager.base);
  manager.base.error_exit = ErrorExit;
  manager.base.emit_message = EmitMessage;
  manager.message[0] = '\0';
}

// The libjpeg work of one encoding. Everything that libjpeg changes and that
// is read after an error jump is reached through `job`, never held in a
// local of the frame that called setjmp.
struct EncodeJob {
  const Bitmap* bitmap;
  int quality;
  std::string bytes;  // the encoded picture, written straight into it
  std::vector<JSAMPROW> rows;
};

// libjpeg's destination: `EncodeJob::bytes`, grown by doubling.
struct StringDestination {
  jpeg_destination_mgr base;
  std::string* bytes;
};

constexpr std::size_t kFirstOutputBytes = 64 * 1024;

void StartOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StringDestination*>(info->dest);
  std::string& bytes = *destination->bytes;
  bytes.resize(std::max(bytes.capacity(), kFirstOutputBytes));
  destination->base.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data());
  destination->base.free_in_buffer = bytes.size();
}

boolean GrowOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StringDestination*>(info->dest);
  std::string& bytes = *destination->bytes;
  // libjpeg calls this with the buffer full.
  const std::size_t used = bytes.size();
  bool grown = true;
  try {
    bytes.resize(2 * used);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Outside the handler: the error exit jumps.
  if (!grown) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  destination->base.next_output_byte = reinterpret_cast<JOCTET*>(bytes.data() + used);
  destination->base.free_in_buffer = bytes.size() - used;
  return TRUE;
}

void FinishOutput(j_compress_ptr info) {
  auto* destination = reinterpret_cast<StringDestination*>(info->dest);
  destination->bytes->resize(destination->bytes->size() - destination->base.free_in_buffer);
}

bool RunEncode(EncodeJob* job, ErrorManager* errors) {
  jpeg_compress_struct info;
  StringDestination destination;
  info.err = &errors->base;
  if (setjmp(errors->jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  destination.base.init_destination = StartOutput;
  destination.base.empty_output_buffer = GrowOutput;
  destination.base.term_destination = FinishOutput;
  destination.bytes = &job->bytes;
  info.dest = &destination.base;
  const Bitmap& bitmap = *job->bitmap;
  info.image_width = static_cast<JDIMENSION>(bitmap.width());
  info.image_height = static_cast<JDIMENSION>(bitmap.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // baseline (sequential) Huffman coding
  jpeg_set_quality(&info, job->quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  // Every row at once: libjpeg takes as many as it can at each call.
  while (info.next_scanline < info.image_height) {
    jpeg_write_scanlines(&info, job->rows.data() + info.next_scanline,
                         info.image_height - info.next_scanline);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

struct DecodeJob {
  std::string_view bytes;
  Bitmap* out;
  bool too_large = false;
  unsigned width = 0, height = 0;
};

bool RunDecode(DecodeJob* job, ErrorManager* errors) {
  jpeg_decompress_struct info;
  info.err = &errors->base;
  if (setjmp(errors->jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(job->bytes.data()),
               static_cast<unsigned long>(job->bytes.size()));
  jpeg_read_header(&info, TRUE);
  job->width = info.image_width;
  job->height = info.image_height;
  const long long pixels = static_cast<long long>(info.image_width) * info.image_height;
  if (pixels <= 0 || pixels > kMaxDecodedPixels) {
    job->too_large = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_RGB;  // grey and YCbCr pictures alike come out as RGB
  jpeg_start_decompress(&info);
  *job->out = Bitmap(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
  const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPLE* row = job->out->bytes().data() + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

Result<std::string> EncodeJpeg(const Bitmap& bitmap, int quality) {
  if (bitmap.width() <= 0 || bitmap.height() <= 0) {
    return InvalidError("cannot encode an empty picture as JPEG");
  }
  if (quality < 1 || quality > 100) {
    return InvalidError("JPEG quality " + std::to_string(quality) + " is not within 1 to 100");
  }
  ErrorManager errors;
  InstallErrorManager(errors);
  EncodeJob job{.bitmap = &bitmap, .quality = quality, .bytes = {}, .rows = {}};
  // libjpeg takes rows as non-const pointers but does not write them.
  auto* pixels = const_cast<JSAMPLE*>(bitmap.bytes().data());
  const std::size_t stride = static_cast<std::size_t>(bitmap.width()) * 3;
  job.rows.resize(static_cast<std::size_t>(bitmap.height()));
  for (std::size_t y = 0; y < job.rows.size(); ++y) job.rows[y] = pixels + y * stride;
  job.bytes.reserve(EncodedSizeGuess(bitmap));
  if (!RunEncode(&job, &errors)) {
    return InternalError(std::string("JPEG encoding failed: ") + errors.message);
  }
  return std::move(job.bytes);
}

Result<Bitmap> DecodeJpeg(std::string_view bytes) {
  if (bytes.empty()) return CorruptError("not a JPEG picture: the data is empty");
  ErrorManager errors;
  InstallErrorManager(errors);
  Bitmap bitmap;
  DecodeJob job{bytes, &bitmap};
  if (!RunDecode(&job, &errors)) {
    if (job.too_large) {
      return CorruptError("JPEG picture of " + std::to_string(job.width) + " x " +
                          std::to_string(job.height) + " pixels is too large to read");
    }
    return CorruptError(std::string("not a readable JPEG picture: ") + errors.message);
  }
  if (errors.base.num_warnings > 0) {
    return CorruptError(std::string("damaged JPEG picture: ") + errors.message);
  }
  return bitmap;
}

Bitmap ScaleNearest(const Bitmap& source, int width, int height) {
  if (width <= 0 || height <= 0 || source.width() <= 0 || source.height() <= 0) return Bitmap();
  Bitmap target(width, height);
  const std::size_t source_stride = static_cast<std::size_t>(source.width()) * 3;
  const std::size_t target_stride = static_cast<std::size_t>(width) * 3;
  const std::uint8_t* from = source.bytes().data();
  std::uint8_t* to = target.bytes().data();
  for (int y = 0; y < height; ++y) {
    // The source pixel whose span holds the target pixel's centre.
    const long long sy = (2LL * y + 1) * source.height() / (2LL * height);
    const std::uint8_t* source_row = from + sy * source_stride;
    std::uint8_t* target_row = to + static_cast<std::size_t>(y) * target_stride;
    for (int x = 0; x < width; ++x) {
      const long long sx = (2LL * x + 1) * source.width() / (2LL * width);
      std::memcpy(target_row + static_cast<std::size_t>(x) * 3, source_row + sx * 3, 3);
    }
  }
  return target;
}

}  // namespace dorvesta
