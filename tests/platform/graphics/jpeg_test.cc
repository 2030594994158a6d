/*
 * Draws small bitmaps, encodes them as JPEG and decodes them again, comparing sizes and colours
 * and looking at the frame header in the bytes. Damaged or unencodable input has to come back as a
 * status with a definite code. The last test covers scaling by nearest pixel, which involves no
 * JPEG.
 */
#include "platform/graphics/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dorvesta {
namespace {

// Left half red, right half blue: flat areas that JPEG keeps closely.
Bitmap TwoColours(int width, int height) {
  // Starts all red, then paints blue from x = width / 2; with an odd width, blue gets the extra
  // column.
  Bitmap bitmap(width, height, kRed);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) bitmap.Set(x, y, Rgb{0, 0, 255});
  }
  return bitmap;
}

// The tolerance is inclusive and applies to each channel alone: with 8, a channel of 247 still
// passes for 255.
bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

TEST(Jpeg, RoundTripKeepsSizeAndColours) {
  const Bitmap original = TwoColours(64, 40);
  const Result<std::string> jpeg = EncodeJpeg(original, kJpegQuality);
  ASSERT_TRUE(jpeg.ok()) << jpeg.status().message();
  const Result<Bitmap> decoded = DecodeJpeg(*jpeg);
  ASSERT_TRUE(decoded.ok()) << decoded.status().message();
  EXPECT_EQ(decoded->width(), 64);
  EXPECT_EQ(decoded->height(), 40);
  // Both sample points lie 24 pixels from the colour edge at x = 32, away from where lossy coding
  // blurs the two halves.
  EXPECT_TRUE(Near(decoded->At(8, 20), kRed, 8));
  EXPECT_TRUE(Near(decoded->At(56, 20), (Rgb{0, 0, 255}), 8));
}

TEST(Jpeg, EncodesBaselineColour) {
  const std::string jpeg = EncodeJpeg(TwoColours(16, 16), kJpegQuality).value();
  // A baseline frame (SOF0) with 3 components, and no progressive frame.
  const std::size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // The component count follows the marker (2 bytes), length (2), precision (1), height (2) and
  // width (2), hence offset 9.
  EXPECT_EQ(static_cast<unsigned char>(jpeg[sof + 9]), 3);
  EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos);
}

TEST(Jpeg, BadInputIsAnErrorNotAnExit) {
  const std::string good = EncodeJpeg(TwoColours(64, 64), kJpegQuality).value();
  std::string bad_marker = good;
  // Only the byte after 0xFF changes, so the file keeps its length and the rest of its content.
  bad_marker[good.find("\xFF\xC0") + 1] = '\xCF';  // an unsupported frame type
  // The half file has a valid header, yet must fail instead of giving a partly filled picture.
  const std::string cases[] = {"", "this is not a picture", good.substr(0, good.size() / 2),
                               bad_marker};
  for (const std::string& bytes : cases) {
    const Result<Bitmap> decoded = DecodeJpeg(bytes);
    ASSERT_FALSE(decoded.ok()) << bytes.size();
    EXPECT_EQ(decoded.status().code(), StatusCode::kCorrupt) << decoded.status().message();
  }
}

TEST(Jpeg, RefusesWhatCannotBeEncoded) {
  EXPECT_EQ(EncodeJpeg(Bitmap(), kJpegQuality).status().code(), StatusCode::kInvalid);
  EXPECT_EQ(EncodeJpeg(TwoColours(4, 4), 0).status().code(), StatusCode::kInvalid);
  // Past the largest size the format can hold: the codec's own error.
  EXPECT_EQ(EncodeJpeg(Bitmap(70000, 1), kJpegQuality).status().code(), StatusCode::kInternal);
}

TEST(ScaleNearest, RepeatsAndDropsPixelsWithoutMixing) {
  Bitmap source(2, 2);
  source.Set(0, 0, kRed), source.Set(1, 0, kBlack), source.Set(0, 1, kWhite);
  source.Set(1, 1, kSilver);
  const Bitmap up = ScaleNearest(source, 4, 4);
  ASSERT_EQ(up.width(), 4);
  ASSERT_EQ(up.height(), 4);
  for (int y = 0; y < 4; ++y) {
    // Each source pixel becomes a 2 x 2 block: x 0 and 1 read column 0, x 2 and 3 read column 1.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(up.At(x, y), source.At(x / 2, y / 2)) << x << "," << y;
  }
  // Halving a row of four keeps one of each pair, in order.
  Bitmap row(4, 1);
  const Rgb colours[] = {kRed, kBlack, kWhite, kSilver};
  for (int x = 0; x < 4; ++x) row.Set(x, 0, colours[x]);
  const Bitmap half = ScaleNearest(row, 2, 1);
  // Either pixel of a pair will do, so the sampling point stays open, but a blend of the two
  // fails.
  EXPECT_TRUE(half.At(0, 0) == kRed || half.At(0, 0) == kBlack);
  EXPECT_TRUE(half.At(1, 0) == kWhite || half.At(1, 0) == kSilver);
  EXPECT_EQ(ScaleNearest(source, 0, 3).width(), 0);
}

}  // namespace
}  // namespace dorvesta
