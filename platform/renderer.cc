/*
 * Draws a form in two steps: LayoutForm turns its labels, grids and panels into a flat list of
 * fills and texts, and Paint replays that list in order into a bitmap, later operations over
 * earlier ones. Each operation carries its own clip, so painting no longer needs the form. Layout
 * only measures text and painting only fetches glyphs, through separate interfaces; RenderForm
 * passes the shared fonts as both.
 */
#include "platform/renderer.h"

#include <algorithm>

namespace dorvesta {

// Rectangles that are apart or merely touch give width and height 0 together, so a negative size
// never leaves here. {0, 0, 10, 10} and {10, 0, 5, 5} share an edge: l and r are both 10, so the
// result is empty.
Rect Rect::Intersect(const Rect& other) const {
  const int l = std::max(left, other.left), t = std::max(top, other.top);
  const int r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
  if (r <= l || b <= t) return Rect{l, t, 0, 0};
  return Rect{l, t, r - l, b - t};
}

namespace {

// Space between a cell's edge and its left- or right-aligned text.
constexpr int kCellPadding = 2;
// Width of the sunken edge around a grid box and of the raised panel bevel.
constexpr int kGridEdge = 2;
constexpr int kPanelBevel = 1;
// A row this low with a black background is a separator bar, drawn without
// grid lines.
constexpr int kSeparatorMaxHeight = 2;

class ListBuilder {
 public:
  ListBuilder(DisplayList& list, TextMeasurer& measurer) : list_(list), measurer_(measurer) {}

  void Fill(const Rect& rect, Rgb color, const Rect& clip) {
    const Rect visible = rect.Intersect(clip);
    // The visible part only decides whether the fill is recorded; the operation keeps the full
    // rectangle, and painting applies the clip.
    if (!visible.empty()) list_.ops.push_back(FillOp{rect, color, clip});
  }

  // A text whose line box starts at (left, top).
  void Text(int left, int top, const std::string& text, const FontSpec& font, Rgb color,
            const Rect& clip) {
    if (text.empty() || clip.empty()) return;
    const LineMetrics metrics = measurer_.Metrics(font);
    const int baseline = top + metrics.ascent;
    list_.ops.push_back(TextOp{left, baseline, text, font, color, clip});
    if (font.underline) {
      const int below = std::max(1, metrics.descent / 2);
      Fill(Rect{left, baseline + below, measurer_.TextWidth(font, text), 1}, color, clip);
    }
  }

  void AddLabel(const Label& label, int origin_x, int origin_y, const Rect& clip) {
    if (!label.visible) return;
    // Labels are transparent: only their text is drawn, over whatever lies
    // beneath (a marker over the header leaves the header readable). As on
    // Windows, the text is clipped to the label's own box.
    if (label.text.empty()) return;
    const Rect box{origin_x + label.left, origin_y + label.top,
                   measurer_.TextWidth(label.font, label.text),
                   measurer_.Metrics(label.font).height()};
    Text(box.left, box.top, label.text, label.font, label.color, box.Intersect(clip));
  }

  // A sunken (or raised) edge of `width` pixels inside `rect`.
  void Edge(const Rect& rect, bool sunken, int width, const Rect& clip) {
    // The "light" pair goes to the top and left sides, the "dark" pair to the bottom and right. A
    // sunken edge therefore puts the shadow colours in the "light" pair.
    const Rgb outer_light = sunken ? k3DShadow : k3DHighlight;
    const Rgb outer_dark = sunken ? k3DHighlight : k3DShadow;
    const Rgb inner_light = sunken ? k3DDarkShadow : kButtonFace;
    const Rgb inner_dark = sunken ? k3DLight : k3DDarkShadow;
    for (int i = 0; i < width; ++i) {
      // Each pass moves in one pixel on all four sides; the first ring takes the outer colours,
      // later ones the inner.
      const Rect r{rect.left + i, rect.top + i, rect.width - 2 * i, rect.height - 2 * i};
      if (r.empty()) return;
      const Rgb light = i == 0 ? outer_light : inner_light;
      const Rgb dark = i == 0 ? outer_dark : inner_dark;
      Fill(Rect{r.left, r.top, r.width, 1}, light, clip);
      Fill(Rect{r.left, r.top, 1, r.height}, light, clip);
      // Drawn after the light sides, so the top right and bottom left corner pixels, which both
      // share, end up dark.
      Fill(Rect{r.left, r.bottom() - 1, r.width, 1}, dark, clip);
      Fill(Rect{r.right() - 1, r.top, 1, r.height}, dark, clip);
    }
  }

  void AddGrid(const GridBox& box, const Rect& client) {
    if (!box.visible) return;
    const Rect outer = Rect{box.left, box.top, box.width, box.height}.Intersect(client);
    if (outer.empty()) return;
    // The edge follows the full box, not the clipped `outer`; otherwise a grid that runs past the
    // client area would show a false border along the cut.
    Edge(Rect{box.left, box.top, box.width, box.height}, /*sunken=*/true, kGridEdge, client);
    const Rect inside = GridInterior(box).Intersect(client);
    const StringGrid& grid = box.grid;
    // Beyond the last column and row the grid shows its own background.
    Fill(inside, grid.look().background, inside);
    for (const CellBox& cell : LayoutGridCells(box)) AddCell(grid, cell, box.grid_lines, inside);
  }

  void AddCell(const StringGrid& grid, const CellBox& cell, bool grid_lines, const Rect& clip) {
    const int col = cell.col, row = cell.row;
    const Rect& r = cell.rect;
    const Rgb background = grid.EffectiveBackground(col, row);
    const bool fixed = grid.IsFixed(col, row);
    const bool separator = r.height <= kSeparatorMaxHeight && background == kBlack;
    Fill(r, background, clip);
    if (separator) return;
    // Lines take the last column and the last row of the cell's box, so
    // that the cells of a grid lie exactly at their widths and heights.
    Rect content = r;
    if (grid_lines) {
      const Rgb line = fixed ? k3DShadow : kGridLine;
      Fill(Rect{r.right() - 1, r.top, 1, r.height}, line, clip);
      Fill(Rect{r.left, r.bottom() - 1, r.width, 1}, line, clip);
      content.width -= 1;
      content.height -= 1;
      // Only a fixed cell that still has the grid's own header colour looks raised; one with
      // another background stays flat.
      if (fixed && background == grid.look().fixed_background) {
        // The raised face of a header cell.
        Fill(Rect{r.left, r.top, content.width, 1}, k3DHighlight, clip);
        Fill(Rect{r.left, r.top, 1, content.height}, k3DHighlight, clip);
      }
    }
    const std::string& text = grid.Text(col, row);
    if (text.empty()) return;
    FontSpec font;
    font.height = grid.EffectiveFontSize(col, row);
    const FontStyle style = grid.EffectiveFontStyle(col, row);
    font.bold = style.bold, font.italic = style.italic, font.underline = style.underline;
    const int text_width = measurer_.TextWidth(font, text);
    int x = content.left + kCellPadding;
    switch (grid.EffectiveAlignment(col, row)) {
      case Align::kLeft:
        break;
      case Align::kCenter:
        // A text wider than the cell gives a negative offset: width 50 and text 70 start it 10
        // pixels left of the cell, and the clip cuts both ends alike.
        x = content.left + (content.width - text_width) / 2;
        break;
      case Align::kRight:
        x = content.right() - kCellPadding - text_width;
        break;
    }
    const int y = content.top + (content.height - measurer_.Metrics(font).height()) / 2;
    // Clipping to `content` rather than the whole cell keeps long text off the grid lines.
    Text(x, y, text, font, grid.EffectiveFontColor(col, row), content.Intersect(clip));
  }

  void AddPanel(const PanelBox& panel, const Rect& client) {
    if (!panel.visible) return;
    const Rect r{panel.left, panel.top, panel.width, panel.height};
    Fill(r, panel.color, client);
    Edge(r, /*sunken=*/false, kPanelBevel, client);
    // Labels are clipped inside the bevel, yet their positions count from the panel's outer
    // corner.
    const Rect inside = Rect{r.left + kPanelBevel, r.top + kPanelBevel, r.width - 2 * kPanelBevel,
                             r.height - 2 * kPanelBevel}
                            .Intersect(client);
    for (const Label* label : panel.labels) {
      if (label != nullptr) AddLabel(*label, panel.left, panel.top, inside);
    }
  }

  static Rect GridInterior(const GridBox& box) {
    return Rect{box.left + kGridEdge, box.top + kGridEdge, box.width - 2 * kGridEdge,
                box.height - 2 * kGridEdge};
  }

 private:
  DisplayList& list_;
  TextMeasurer& measurer_;
};

}  // namespace

// Gives the cells' boxes in the form's coordinates, unclipped: a cell that begins before the limit
// keeps its full size even when it runs past it, and AddGrid's clip cuts it. Rows and columns that
// begin at or beyond the limit are left out.
std::vector<CellBox> LayoutGridCells(const GridBox& box) {
  const StringGrid& grid = box.grid;
  const int origin_x = box.left + kGridEdge, origin_y = box.top + kGridEdge;
  const int limit_x = box.left + box.width - kGridEdge;
  const int limit_y = box.top + box.height - kGridEdge;
  // One entry more than there are columns, so that col_left[c + 1] is the right edge of column c.
  // From origin 12, widths 30 and 20 give 12, 42, 62.
  std::vector<int> col_left(grid.ColCount() + 1, origin_x);
  for (int c = 0; c < grid.ColCount(); ++c) col_left[c + 1] = col_left[c] + grid.ColWidth(c);

  std::vector<CellBox> cells;
  int y = origin_y;
  for (int row = 0; row < grid.RowCount() && y < limit_y; ++row) {
    const int height = grid.RowHeight(row);
    if (height > 0) {
      for (int col = 0; col < grid.ColCount() && col_left[col] < limit_x; ++col) {
        if (grid.MergeStart(col, row) != col) continue;  // shown by its merge
        // The clamp keeps col + span within col_left: a span of 5 at column 3 of 6 becomes 3,
        // which reaches the last entry.
        const int span = std::clamp(grid.At(col, row).merge_span, 1, grid.ColCount() - col);
        const int width = col_left[col + span] - col_left[col];
        // The summed width counts, so a merge that starts in a column of width 0 still shows when
        // a later column of it has width.
        if (width <= 0) continue;
        cells.push_back(CellBox{col, row, Rect{col_left[col], y, width, height}});
      }
    }
    // A negative height counts as 0, so later rows never move back up.
    y += std::max(height, 0);
  }
  return cells;
}

DisplayList LayoutForm(const Form& form, TextMeasurer& measurer) {
  DisplayList list;
  list.width = std::max(form.client_width, 0);
  list.height = std::max(form.client_height, 0);
  const Rect client{0, 0, list.width, list.height};
  ListBuilder builder(list, measurer);
  builder.Fill(client, form.background, client);
  // Items are laid out in the form's order, so a later item covers an earlier one where they
  // overlap.
  for (const FormItem& item : form.items) {
    if (const auto* label = std::get_if<const Label*>(&item)) {
      if (*label != nullptr) builder.AddLabel(**label, 0, 0, client);
    } else if (const auto* grid = std::get_if<const GridBox*>(&item)) {
      if (*grid != nullptr) builder.AddGrid(**grid, client);
    } else if (const auto* panel = std::get_if<const PanelBox*>(&item)) {
      if (*panel != nullptr) builder.AddPanel(**panel, client);
    }
  }
  return list;
}

namespace {

// Adding 127 rounds the division to the nearest value. Under 10, over 20 and alpha 128 give (1270
// + 2560 + 127) / 255 = 15; alpha 0 returns `under` and 255 returns `over` exactly.
std::uint8_t Blend(std::uint8_t under, std::uint8_t over, int alpha) {
  return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

void PaintFill(const FillOp& op, Bitmap& bitmap) {
  // Cutting to the bitmap as well as to the clip keeps each Set within the pixels that exist.
  const Rect area =
      op.rect.Intersect(op.clip).Intersect(Rect{0, 0, bitmap.width(), bitmap.height()});
  for (int y = area.top; y < area.bottom(); ++y) {
    for (int x = area.left; x < area.right(); ++x) bitmap.Set(x, y, op.color);
  }
}

void PaintText(const TextOp& op, GlyphSource& glyphs, Bitmap& bitmap) {
  const Rect area = op.clip.Intersect(Rect{0, 0, bitmap.width(), bitmap.height()});
  if (area.empty()) return;
  int pen = op.x;
  for (char32_t code_point : DecodeUtf8(op.text)) {
    // The pen has reached the right limit, so the glyphs of the remaining text need not be
    // fetched.
    if (pen >= area.right()) break;
    const GlyphImage& glyph = glyphs.Glyph(op.font, code_point);
    const int gx = pen + glyph.left, gy = op.baseline - glyph.top;
    const Rect box = Rect{gx, gy, glyph.width, glyph.height}.Intersect(area);
    for (int y = box.top; y < box.bottom(); ++y) {
      for (int x = box.left; x < box.right(); ++x) {
        // The index counts from the glyph's unclipped corner (gx, gy), in rows of glyph.width;
        // counting from `box` would shift the picture of a glyph cut at its left or top.
        const int alpha = glyph.coverage[static_cast<std::size_t>(y - gy) * glyph.width + (x - gx)];
        if (alpha == 0) continue;
        const Rgb under = bitmap.At(x, y);
        bitmap.Set(x, y,
                   Rgb{Blend(under.r, op.color.r, alpha), Blend(under.g, op.color.g, alpha),
                       Blend(under.b, op.color.b, alpha)});
      }
    }
    pen += glyph.advance;
  }
}

}  // namespace

void Paint(const DisplayList& list, GlyphSource& glyphs, Bitmap& bitmap) {
  for (const PaintOp& op : list.ops) {
    if (const auto* fill = std::get_if<FillOp>(&op)) {
      PaintFill(*fill, bitmap);
    } else {
      PaintText(std::get<TextOp>(op), glyphs, bitmap);
    }
  }
}

Result<Bitmap> RenderForm(const Form& form) {
  Fonts* fonts = SharedFonts();
  // Without fonts nothing is laid out; the caller gets the fonts' own status with the task put
  // before it.
  if (fonts == nullptr) return SharedFontsStatus().Prefixed("drawing the view");
  const DisplayList list = LayoutForm(form, *fonts);
  Bitmap bitmap(list.width, list.height, form.background);
  Paint(list, *fonts, bitmap);
  return bitmap;
}

}  // namespace dorvesta
