// Text rendering: glyph images and measurements for the view's fonts.
//
// The view is drawn in a Tahoma-metric face at a few character heights (the
// Windows notion: the em size in pixels). The free Tahoma-metric faces of the
// Wine project carry hand-tuned 1-bit bitmaps for the small sizes, which give
// the crisp text of a Windows screen; they are used where present, and
// antialiased outlines otherwise. Where the faces come from is the
// system's to say (platform/os); another face may stand in.
//
// Glyphs are cached per face, height and code point; those of the first 256
// code points, which make nearly all of the view's text, are found through a
// table. A Fonts object is used from one thread.
#ifndef DORVESTA_PLATFORM_GRAPHICS_FONT_H_
#define DORVESTA_PLATFORM_GRAPHICS_FONT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/graphics/form.h"

namespace dorvesta {

// One glyph as coverage values (0 = background, 255 = full ink).
struct GlyphImage {
  int width = 0, height = 0;
  int left = 0;                        // from the pen position to the first column
  int top = 0;                         // from the baseline up to the first row
  int advance = 0;                     // from this pen position to the next one
  std::vector<std::uint8_t> coverage;  // width * height, rows top to bottom
};

// Vertical metrics of a font, in whole pixels.
struct LineMetrics {
  int ascent = 0;   // baseline below the top of the line
  int descent = 0;  // bottom of the line below the baseline
  int height() const { return ascent + descent; }
};

// What layout needs to know about text: a seam, so that layout can be tested
// with made-up metrics.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual LineMetrics Metrics(const FontSpec& font) = 0;
  // The advance width of a UTF-8 text in pixels.
  virtual int TextWidth(const FontSpec& font, std::string_view utf8) = 0;
};

// Where the painter takes its glyphs from: a seam, so that the painter can be
// tested with made-up glyphs.
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // The glyph of a code point; a code point the face lacks gives its
  // missing-glyph box. The reference stays valid as long as the source.
  virtual const GlyphImage& Glyph(const FontSpec& font, char32_t code_point) = 0;
};

// The two faces of the view: their files' names and contents. A bold face
// without a file of its own (empty path) is the regular one.
struct FontFiles {
  std::string regular_path, regular_bytes;
  std::string bold_path, bold_bytes;
};

class Fonts final : public TextMeasurer, public GlyphSource {
 public:
  // Opens the regular and bold faces from their files' contents. Fails with
  // kIoError when FreeType cannot read them.
  static Result<std::unique_ptr<Fonts>> Open(FontFiles files);
  ~Fonts() override;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  LineMetrics Metrics(const FontSpec& font) override;
  int TextWidth(const FontSpec& font, std::string_view utf8) override;

  const GlyphImage& Glyph(const FontSpec& font, char32_t code_point) override;

  // The files of the regular and bold faces in use.
  const std::string& regular_file() const;
  const std::string& bold_file() const;

 private:
  struct Impl;
  explicit Fonts(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Where the process's fonts come from: asked once, on first use (the
// program's system knows where they are: platform/os).
using FontLocator = std::function<Result<FontFiles>()>;
void SetFontLocator(FontLocator locator);

// The process's fonts, opened on first use from the locator's files; null
// when none can be opened (then SharedFontsStatus() says why).
Fonts* SharedFonts();
Status SharedFontsStatus();

// The code points of a UTF-8 text; a byte that does not start a valid
// sequence gives U+FFFD and is skipped alone.
std::u32string DecodeUtf8(std::string_view utf8);

// The code point that starts at utf8[pos], as DecodeUtf8() reads it; `pos`
// moves past it. Lets a text be walked without making a copy of it.
// REQUIRES: pos < utf8.size().
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_GRAPHICS_FONT_H_
