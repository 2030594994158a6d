// Drawing a Form: the screen and every saved picture of the result view come
// from here.
//
// Drawing happens in two steps. LayoutForm() turns the form into a display
// list: filled rectangles and positioned text runs, each with the rectangle
// it is clipped to, in painting order. Paint() then puts them into a bitmap,
// clipping before it touches a pixel. The layout is plain data and can be
// checked without a font; the painter can be checked on tiny bitmaps.
//
// The look is that of a classic Windows dialog: a button-face client area,
// transparent labels, string grids in a sunken 2-pixel edge with silver lines
// between the cells and raised header cells, and a raised plain panel.
#ifndef DORVESTA_PLATFORM_GRAPHICS_RENDERER_H_
#define DORVESTA_PLATFORM_GRAPHICS_RENDERER_H_

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/status.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/font.h"
#include "platform/graphics/form.h"

namespace dorvesta {

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;

  int right() const { return left + width; }   // one past the last column
  int bottom() const { return top + height; }  // one past the last row
  bool empty() const { return width <= 0 || height <= 0; }
  bool Contains(int x, int y) const { return x >= left && y >= top && x < right() && y < bottom(); }
  // The common part of two rectangles; empty when they do not meet.
  Rect Intersect(const Rect& other) const {
    const int l = std::max(left, other.left), t = std::max(top, other.top);
    const int r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    if (r <= l || b <= t) return Rect{l, t, 0, 0};
    return Rect{l, t, r - l, b - t};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Colours of the Windows frame parts the renderer draws.
constexpr Rgb k3DHighlight = kWhite;
constexpr Rgb k3DShadow{0xA0, 0xA0, 0xA0};
constexpr Rgb k3DDarkShadow{0x69, 0x69, 0x69};
constexpr Rgb kGridLine = kSilver;

struct FillOp {
  Rect rect;
  Rgb color;
  Rect clip;
};

struct TextOp {
  int x = 0;              // pen position of the first glyph
  int baseline = 0;       // row of the baseline
  std::string_view text;  // UTF-8, not owned
  FontSpec font;
  Rgb color;
  Rect clip;
};

using PaintOp = std::variant<FillOp, TextOp>;

// The texts of a display list made by LayoutForm() are views of the form's
// own strings: the list is valid while the form's labels and grids are
// neither changed nor destroyed.
struct DisplayList {
  int width = 0, height = 0;
  std::vector<PaintOp> ops;  // painting order: later ops cover earlier ones
  // Areas that fills after the first cover whole (a grid with its edge, a
  // panel) and that no text before those fills lies in: what is beneath
  // them is never seen.
  std::vector<Rect> opaque;
};

// Grid cells as laid out: each shown cell (a merged block counts as one, at
// the place of its first cell) with its rectangle in the form.
struct CellBox {
  int col = 0, row = 0;
  Rect rect;
};

// Where the cells of a grid box go, the covered cells of merges left out.
// Cells entirely outside the box are left out too.
std::vector<CellBox> LayoutGridCells(const GridBox& box);

// The display list of a form. Invisible items are skipped; labels size
// themselves to their text through `measurer`.
DisplayList LayoutForm(const Form& form, TextMeasurer& measurer);

// Paints `list` into `bitmap` (which should be list.width x list.height;
// anything outside the bitmap is clipped away). Each operation is clipped
// once, then written row by row: a fill stores its colour, a glyph blends its
// colour over the bitmap by its coverage (a coverage of 255 stores the colour,
// 0 leaves the pixel alone).
void Paint(const DisplayList& list, GlyphSource& glyphs, Bitmap& bitmap);

// The glyphs a display list's texts need, found beforehand: a source that
// any thread may read, as the fonts themselves are used from one thread.
class GlyphSet final : public GlyphSource {
 public:
  // Looks up, in `glyphs`, every glyph of the texts of `list`.
  GlyphSet(const DisplayList& list, GlyphSource& glyphs);
  // REQUIRES: the glyph is one of the set's.
  const GlyphImage& Glyph(const FontSpec& font, char32_t code_point) override;

 private:
  struct Face {
    bool bold = false;
    int height = 0;
    std::array<const GlyphImage*, 256> first{};  // by code point
    std::map<char32_t, const GlyphImage*> others;
  };
  Face* FaceOf(const FontSpec& font);
  std::vector<Face> faces_;
};

// A form laid out, owning its texts and their glyphs: it may be painted on
// another thread while the form changes. The glyphs belong to the shared
// fonts, which live as long as the process.
class PreparedPicture {
 public:
  PreparedPicture(DisplayList list, GlyphSource& glyphs, Rgb background);
  PreparedPicture(const PreparedPicture&) = delete;
  PreparedPicture& operator=(const PreparedPicture&) = delete;

  // The picture; any thread may paint it, one at a time.
  Bitmap Paint();

 private:
  std::unique_ptr<char[]> texts_;  // the texts of list_'s operations
  DisplayList list_;
  GlyphSet glyphs_;
  Rgb background_;
};

// The form laid out with the shared fonts, to be painted later. Fails with
// the fonts' status when no font can be opened: a picture of the view
// without its texts must not pass for a result image.
Result<std::unique_ptr<PreparedPicture>> PrepareForm(const Form& form);

// The form's client area as a picture, drawn with the shared fonts; fails as
// PrepareForm() does.
Result<Bitmap> RenderForm(const Form& form);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_GRAPHICS_RENDERER_H_
