#include "platform/graphics/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

#include "platform/text/codepage.h"

namespace dorvesta {
namespace {

// From this height on, the bold face's strokes are hardly thicker than the
// regular ones; its outlines are thickened so that bold reads as bold.
constexpr int kEmboldenFrom = 13;
// Character heights outside this range are taken as its nearest end.
constexpr int kMinHeight = 1;
constexpr int kMaxHeight = 200;
// Glyph tables and line metrics have a slot per face and height.
constexpr int kSizeSlots = 2 * kMaxHeight + 1;
constexpr char32_t kTableCodePoints = 256;

int ClampHeight(int height) { return std::clamp(height, kMinHeight, kMaxHeight); }

}  // namespace

struct Fonts::Impl {
  struct Face {
    FT_Face face = nullptr;
    std::string file;
    bool is_bold_face = false;
    int active_height = 0;  // the size the face is set to; 0 before the first
  };
  using Key = std::tuple<bool, int, char32_t>;  // bold, height, code point

  // Pointers into `glyphs` (whose elements never move) for one face and
  // height, by code point; null until the glyph is first asked for.
  using GlyphTable = std::array<const GlyphImage*, kTableCodePoints>;

  FT_Library library = nullptr;
  // The faces' files, which FreeType reads from for as long as they are open.
  std::string regular_bytes, bold_bytes;
  Face regular, bold;
  std::map<Key, GlyphImage> glyphs;
  std::array<std::unique_ptr<GlyphTable>, kSizeSlots> tables;
  std::array<std::optional<LineMetrics>, kSizeSlots> metrics;

  // The slot of a face and height in `tables` and `metrics`.
  // REQUIRES: height within kMinHeight..kMaxHeight.
  static int Slot(bool want_bold, int height) { return want_bold ? kMaxHeight + height : height; }

  ~Impl() {
    if (regular.face != nullptr) FT_Done_Face(regular.face);
    if (bold.face != nullptr) FT_Done_Face(bold.face);
    if (library != nullptr) FT_Done_FreeType(library);
  }

  Face& FaceFor(bool want_bold) { return want_bold ? bold : regular; }

  bool HasStrike(FT_Face face, int height) const {
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
      if (face->available_sizes[i].y_ppem == height * 64) return true;
    }
    return false;
  }

  // Makes `height` the size of the face; selects its bitmap strike when the
  // face has one of that size.
  void Activate(bool want_bold, int height) {
    Face& f = FaceFor(want_bold);
    if (f.active_height == height) return;
    FT_Set_Pixel_Sizes(f.face, 0, height);
    f.active_height = height;
  }

  LineMetrics MetricsOf(bool want_bold, int height) {
    std::optional<LineMetrics>& cached = metrics[Slot(want_bold, height)];
    if (cached) return *cached;
    FT_Face face = FaceFor(want_bold).face;
    LineMetrics m;
    // The Windows line: the face's Windows ascent and descent at the em
    // size, rounded, as a Windows label measures its text.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 != nullptr && face->units_per_EM > 0 && os2->usWinAscent > 0) {
      const double scale = static_cast<double>(height) / face->units_per_EM;
      m.ascent = static_cast<int>(std::lround(os2->usWinAscent * scale));
      m.descent = static_cast<int>(std::lround(os2->usWinDescent * scale));
    } else {
      Activate(want_bold, height);
      m.ascent = static_cast<int>(face->size->metrics.ascender >> 6);
      m.descent = static_cast<int>(-(face->size->metrics.descender >> 6));
    }
    cached = m;
    return m;
  }

  const GlyphImage& GlyphOf(bool want_bold, int height, char32_t code_point) {
    if (code_point >= kTableCodePoints) return Cached(want_bold, height, code_point);
    std::unique_ptr<GlyphTable>& table = tables[Slot(want_bold, height)];
    if (table == nullptr) table = std::make_unique<GlyphTable>();  // all null
    const GlyphImage*& glyph = (*table)[code_point];
    if (glyph == nullptr) glyph = &Cached(want_bold, height, code_point);
    return *glyph;
  }

  const GlyphImage& Cached(bool want_bold, int height, char32_t code_point) {
    const Key key{want_bold, height, code_point};
    if (auto it = glyphs.find(key); it != glyphs.end()) return it->second;
    GlyphImage image = Render(want_bold, height, code_point);
    return glyphs.emplace(key, std::move(image)).first->second;
  }

  GlyphImage Render(bool want_bold, int height, char32_t code_point) {
    Face& f = FaceFor(want_bold);
    Activate(want_bold, height);
    const FT_UInt index = FT_Get_Char_Index(f.face, code_point);
    const bool thicken = want_bold && height >= kEmboldenFrom;
    // When the bold face is missing, the regular face is thickened instead.
    const bool fake_bold = want_bold && !f.is_bold_face;
    const bool use_strike = HasStrike(f.face, height) && !thicken && !fake_bold;

    GlyphImage image;
    FT_Int32 flags = use_strike ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO)
                                : (FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(f.face, index, flags) != 0) return image;
    FT_GlyphSlot slot = f.face->glyph;
    if ((thicken || fake_bold) && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // About a twentieth of the em, at least half a pixel. The advance
      // stays the face's own, so that bold text keeps the width a Windows
      // screen gives it and does not run into the label beside it.
      const FT_Pos strength = std::max<FT_Pos>(32, height * 64 / 20);
      FT_Outline_Embolden(&slot->outline, strength);
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
      const FT_Render_Mode mode = use_strike ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
      if (FT_Render_Glyph(slot, mode) != 0) return image;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    image.coverage.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
      for (int x = 0; x < image.width; ++x) {
        std::uint8_t value = 0;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
          value = row[x];
        }
        image.coverage[static_cast<std::size_t>(y) * image.width + x] = value;
      }
    }
    return image;
  }
};

Fonts::Fonts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Fonts::~Fonts() = default;

Result<std::unique_ptr<Fonts>> Fonts::Open(FontFiles files) {
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    return IoError("cannot start the FreeType library");
  }
  // Without a bold face of its own, the regular one stands in.
  const bool bold_is_bold = !files.bold_path.empty() && files.bold_path != files.regular_path;
  impl->regular_bytes = std::move(files.regular_bytes);
  impl->bold_bytes = bold_is_bold ? std::move(files.bold_bytes) : impl->regular_bytes;
  const std::string bold_path = bold_is_bold ? files.bold_path : files.regular_path;
  for (auto [face, bytes, file, is_bold] :
       {std::tuple{&impl->regular, &impl->regular_bytes, files.regular_path, false},
        std::tuple{&impl->bold, &impl->bold_bytes, bold_path, bold_is_bold}}) {
    // From memory: FreeType's own file opening takes no wide-character names.
    if (FT_New_Memory_Face(impl->library, reinterpret_cast<const FT_Byte*>(bytes->data()),
                           static_cast<FT_Long>(bytes->size()), 0, &face->face) != 0) {
      face->face = nullptr;
      return IoError("cannot read the font \"" + file + "\"");
    }
    face->file = file;
    face->is_bold_face = is_bold;
  }
  return std::unique_ptr<Fonts>(new Fonts(std::move(impl)));
}

LineMetrics Fonts::Metrics(const FontSpec& font) {
  return impl_->MetricsOf(font.bold, ClampHeight(font.height));
}

int Fonts::TextWidth(const FontSpec& font, std::string_view utf8) {
  const int height = ClampHeight(font.height);
  int width = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    width += impl_->GlyphOf(font.bold, height, NextCodePoint(utf8, pos)).advance;
  }
  return width;
}

const GlyphImage& Fonts::Glyph(const FontSpec& font, char32_t code_point) {
  return impl_->GlyphOf(font.bold, ClampHeight(font.height), code_point);
}

const std::string& Fonts::regular_file() const { return impl_->regular.file; }
const std::string& Fonts::bold_file() const { return impl_->bold.file; }

namespace {

struct SharedFontsSlot {
  std::unique_ptr<Fonts> fonts;
  Status status;
};

FontLocator& Locator() {
  static FontLocator locator;
  return locator;
}

SharedFontsSlot& Shared() {
  static SharedFontsSlot slot = [] {
    SharedFontsSlot s;
    if (!Locator()) {
      s.status = InternalError("no font files were given for the view");
      return s;
    }
    Result<FontFiles> files = Locator()();
    Result<std::unique_ptr<Fonts>> opened = files.ok()
                                                ? Fonts::Open(std::move(files).value())
                                                : Result<std::unique_ptr<Fonts>>(files.status());
    if (opened.ok()) {
      s.fonts = std::move(opened).value();
    } else {
      s.status = opened.status();
    }
    return s;
  }();
  return slot;
}

}  // namespace

void SetFontLocator(FontLocator locator) { Locator() = std::move(locator); }
Fonts* SharedFonts() { return Shared().fonts.get(); }
Status SharedFontsStatus() { return Shared().status; }

std::u32string DecodeUtf8(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) out.push_back(NextCodePoint(utf8, pos));
  return out;
}

char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) {
  char32_t code_point = 0;
  return NextCodePoint(utf8, pos, code_point) ? code_point : U'\uFFFD';
}

}  // namespace dorvesta
