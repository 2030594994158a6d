#include "platform/graphics/renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/abandon.h"

namespace dorvesta {

namespace {

// Space between a cell's edge and its left- or right-aligned text.
constexpr int kCellPadding = 2;
// Width of the sunken edge around a grid box and of the raised panel bevel.
constexpr int kGridEdge = 2;
constexpr int kPanelBevel = 1;
// A row this low with a black background is a separator bar, drawn without
// grid lines.
constexpr int kSeparatorMaxHeight = 2;
// The most operations each part of a form gives: a text and its underline; a
// grid's edge and the last of its background; a cell's background, two
// lines, two sides of a raised face and a text, and the grid's background
// left of it and, for the first cell of a row, above and right of its row; a
// panel's face and bevel.
constexpr std::size_t kOpsPerText = 2;
constexpr std::size_t kOpsPerGrid = 4 * kGridEdge + 1;
constexpr std::size_t kOpsPerCell = 5 + kOpsPerText + 3;
constexpr std::size_t kOpsPerPanel = 1 + 4 * kPanelBevel;

// Calls gap(left, right) for each run of the columns from `from` to `to`
// (one past the last) that none of `spans` (left, one past the right)
// covers, left to right. Sorts `spans`.
template <typename Gap>
void ForEachGap(std::vector<std::pair<int, int>>& spans, int from, int to, Gap gap) {
  std::sort(spans.begin(), spans.end());
  int x = from;  // the columns to the left are done
  for (const auto& [left, right] : spans) {
    if (left > x) gap(x, std::min(left, to));
    x = std::max(x, right);
    if (x >= to) return;
  }
  if (x < to) gap(x, to);
}

class ListBuilder {
 public:
  ListBuilder(DisplayList& list, TextMeasurer& measurer) : list_(list), measurer_(measurer) {}

  void Fill(const Rect& rect, Rgb color, const Rect& clip) {
    const Rect visible = rect.Intersect(clip);
    if (!visible.empty()) list_.ops.push_back(FillOp{rect, color, clip});
  }

  // A text whose line box starts at (left, top).
  void Text(int left, int top, std::string_view text, const FontSpec& font, Rgb color,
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
    const Rgb outer_light = sunken ? k3DShadow : k3DHighlight;
    const Rgb outer_dark = sunken ? k3DHighlight : k3DShadow;
    const Rgb inner_light = sunken ? k3DDarkShadow : kButtonFace;
    const Rgb inner_dark = sunken ? k3DLight : k3DDarkShadow;
    for (int i = 0; i < width; ++i) {
      const Rect r{rect.left + i, rect.top + i, rect.width - 2 * i, rect.height - 2 * i};
      if (r.empty()) return;
      const Rgb light = i == 0 ? outer_light : inner_light;
      const Rgb dark = i == 0 ? outer_dark : inner_dark;
      Fill(Rect{r.left, r.top, r.width, 1}, light, clip);
      Fill(Rect{r.left, r.top, 1, r.height}, light, clip);
      Fill(Rect{r.left, r.bottom() - 1, r.width, 1}, dark, clip);
      Fill(Rect{r.right() - 1, r.top, 1, r.height}, dark, clip);
    }
  }

  // `cells` are the grid's LayoutGridCells().
  void AddGrid(const GridBox& box, const std::vector<CellBox>& cells, const Rect& client) {
    if (!box.visible) return;
    const Rect outer = Rect{box.left, box.top, box.width, box.height}.Intersect(client);
    if (outer.empty()) return;
    Edge(Rect{box.left, box.top, box.width, box.height}, /*sunken=*/true, kGridEdge, client);
    const Rect inside = GridInterior(box).Intersect(client);
    // The edge's lines and the fills of the interior leave no pixel of the
    // box unwritten once it has an interior.
    if (box.width > 2 * kGridEdge && box.height > 2 * kGridEdge) Cover(outer);
    const StringGrid& grid = box.grid;
    // Beyond the last column and row the grid shows its own background.
    FillBesideCells(inside, cells, grid.look().background);
    for (const CellBox& cell : cells) AddCell(grid, cell, box.grid_lines, inside);
  }

  // Fills the parts of `area` that no cell covers: the cells paint the rest
  // with backgrounds of their own, and a grid is most of a picture. `cells`
  // come row by row, top to bottom, as LayoutGridCells() gives them.
  void FillBesideCells(const Rect& area, const std::vector<CellBox>& cells, Rgb color) {
    int y = area.top;  // the rows above are done
    std::vector<std::pair<int, int>> spans;
    for (auto row = cells.begin(); row != cells.end();) {
      const auto next =
          std::find_if(row, cells.end(), [&](const CellBox& c) { return c.row != row->row; });
      const Rect band =
          Rect{area.left, row->rect.top, area.width, row->rect.height}.Intersect(area);
      if (!band.empty()) {
        if (band.top > y) Fill(Rect{area.left, y, area.width, band.top - y}, color, area);
        spans.clear();
        for (auto cell = row; cell != next; ++cell) {
          const Rect covered = cell->rect.Intersect(band);
          if (!covered.empty()) spans.emplace_back(covered.left, covered.right());
        }
        ForEachGap(spans, band.left, band.right(), [&](int left, int right) {
          Fill(Rect{left, band.top, right - left, band.height}, color, area);
        });
        y = std::max(y, band.bottom());
      }
      row = next;
    }
    if (y < area.bottom()) Fill(Rect{area.left, y, area.width, area.bottom() - y}, color, area);
  }

  void AddCell(const StringGrid& grid, const CellBox& cell, bool grid_lines, const Rect& clip) {
    const int col = cell.col, row = cell.row;
    const Rect& r = cell.rect;
    const CellLook look = grid.EffectiveLook(col, row);
    const Rgb background = look.background;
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
      if (fixed && background == grid.look().fixed_background) {
        // The raised face of a header cell.
        Fill(Rect{r.left, r.top, content.width, 1}, k3DHighlight, clip);
        Fill(Rect{r.left, r.top, 1, content.height}, k3DHighlight, clip);
      }
    }
    const std::string& text = grid.Text(col, row);
    if (text.empty()) return;
    FontSpec font;
    font.height = look.font_size;
    font.bold = look.font_style.bold, font.italic = look.font_style.italic;
    font.underline = look.font_style.underline;
    const int text_width = measurer_.TextWidth(font, text);
    int x = content.left + kCellPadding;
    switch (look.alignment) {
      case Align::kLeft:
        break;
      case Align::kCenter:
        x = content.left + (content.width - text_width) / 2;
        break;
      case Align::kRight:
        x = content.right() - kCellPadding - text_width;
        break;
    }
    const int y = content.top + (content.height - measurer_.Metrics(font).height()) / 2;
    Text(x, y, text, font, look.font_color, content.Intersect(clip));
  }

  void AddPanel(const PanelBox& panel, const Rect& client) {
    if (!panel.visible) return;
    const Rect r{panel.left, panel.top, panel.width, panel.height};
    Fill(r, panel.color, client);
    Cover(r.Intersect(client));
    Edge(r, /*sunken=*/false, kPanelBevel, client);
    const Rect inside = Rect{r.left + kPanelBevel, r.top + kPanelBevel, r.width - 2 * kPanelBevel,
                             r.height - 2 * kPanelBevel}
                            .Intersect(client);
    for (const Label* label : panel.labels) {
      if (label != nullptr) AddLabel(*label, panel.left, panel.top, inside);
    }
  }

  // `area` is painted whole by the fills of the item being added. It counts
  // as opaque unless a text already in the list lies in it: a glyph is
  // blended with what is beneath it, which must then be painted.
  void Cover(const Rect& area) {
    if (area.empty()) return;
    for (const PaintOp& op : list_.ops) {
      const auto* text = std::get_if<TextOp>(&op);
      if (text != nullptr && !text->clip.Intersect(area).empty()) return;
    }
    list_.opaque.push_back(area);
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

std::vector<CellBox> LayoutGridCells(const GridBox& box) {
  const StringGrid& grid = box.grid;
  const int origin_x = box.left + kGridEdge, origin_y = box.top + kGridEdge;
  const int limit_x = box.left + box.width - kGridEdge;
  const int limit_y = box.top + box.height - kGridEdge;
  std::vector<int> col_left(grid.ColCount() + 1, origin_x);
  for (int c = 0; c < grid.ColCount(); ++c) col_left[c + 1] = col_left[c] + grid.ColWidth(c);

  std::vector<CellBox> cells;
  int y = origin_y;
  for (int row = 0; row < grid.RowCount() && y < limit_y; ++row) {
    const int height = grid.RowHeight(row);
    if (height > 0) {
      // One past the last column that the merges of the columns so far
      // cover: a cell is shown by a merge before it when it lies within,
      // unless it starts a merge of its own (as MergeStart() decides).
      std::int64_t merged_to = 0;
      for (int col = 0; col < grid.ColCount() && col_left[col] < limit_x; ++col) {
        const int own_span = grid.At(col, row).merge_span;
        const bool covered = own_span <= 1 && col < merged_to;
        merged_to = std::max(merged_to, std::int64_t{col} + own_span);
        if (covered) continue;  // shown by its merge
        const int span = std::clamp(own_span, 1, grid.ColCount() - col);
        const int width = col_left[col + span] - col_left[col];
        if (width <= 0) continue;
        cells.push_back(CellBox{col, row, Rect{col_left[col], y, width, height}});
      }
    }
    y += std::max(height, 0);
  }
  return cells;
}

DisplayList LayoutForm(const Form& form, TextMeasurer& measurer) {
  DisplayList list;
  list.width = std::max(form.client_width, 0);
  list.height = std::max(form.client_height, 0);
  const Rect client{0, 0, list.width, list.height};
  // The grids' cells are laid out first, so that the list is reserved once
  // for the most operations the form can give.
  std::vector<std::vector<CellBox>> grid_cells(form.items.size());
  std::size_t most_ops = 1;
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const FormItem& item = form.items[i];
    if (const auto* grid = std::get_if<const GridBox*>(&item)) {
      if (*grid == nullptr || !(*grid)->visible) continue;
      grid_cells[i] = LayoutGridCells(**grid);
      most_ops += kOpsPerGrid + grid_cells[i].size() * kOpsPerCell;
    } else if (const auto* panel = std::get_if<const PanelBox*>(&item)) {
      if (*panel != nullptr) most_ops += kOpsPerPanel + (*panel)->labels.size() * kOpsPerText;
    } else {
      most_ops += kOpsPerText;
    }
  }
  list.ops.reserve(most_ops);

  ListBuilder builder(list, measurer);
  builder.Fill(client, form.background, client);
  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const FormItem& item = form.items[i];
    if (const auto* label = std::get_if<const Label*>(&item)) {
      if (*label != nullptr) builder.AddLabel(**label, 0, 0, client);
    } else if (const auto* grid = std::get_if<const GridBox*>(&item)) {
      if (*grid != nullptr) builder.AddGrid(**grid, grid_cells[i], client);
    } else if (const auto* panel = std::get_if<const PanelBox*>(&item)) {
      if (*panel != nullptr) builder.AddPanel(**panel, client);
    }
  }
  return list;
}

namespace {

// A bitmap's bytes seen as rows, for writing spans that are already clipped
// to `bounds`.
class Canvas {
 public:
  explicit Canvas(Bitmap& bitmap)
      : pixels_(bitmap.bytes().data()),
        stride_(static_cast<std::size_t>(bitmap.width()) * 3),
        bounds_{0, 0, bitmap.width(), bitmap.height()} {}

  const Rect& bounds() const { return bounds_; }
  std::size_t stride() const { return stride_; }
  // REQUIRES: bounds().Contains(x, y).
  std::uint8_t* Pixel(int x, int y) const {
    return pixels_ + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 3;
  }

 private:
  std::uint8_t* pixels_;
  std::size_t stride_;
  Rect bounds_;
};

std::uint8_t Blend(std::uint8_t under, std::uint8_t over, int alpha) {
  return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

// Spans narrower than this are written pixel by pixel: the grids' lines
// are one pixel wide, and a library call per row costs more than the pixels.
constexpr int kNarrowSpan = 16;

// Stores `color` into `count` pixels from `pixel`.
void StoreSpan(std::uint8_t* pixel, int count, Rgb color) {
  if (count >= kNarrowSpan && color.r == color.g && color.g == color.b) {
    std::memset(pixel, color.r, static_cast<std::size_t>(count) * 3);
    return;
  }
  for (int i = 0; i < count; ++i, pixel += 3) {
    pixel[0] = color.r, pixel[1] = color.g, pixel[2] = color.b;
  }
}

void PaintFill(const FillOp& op, const Canvas& canvas) {
  const Rect area = op.rect.Intersect(op.clip).Intersect(canvas.bounds());
  if (area.empty()) return;
  std::uint8_t* const first = canvas.Pixel(area.left, area.top);
  std::uint8_t* row = first;
  if (area.width < kNarrowSpan) {
    for (int y = 0; y < area.height; ++y, row += canvas.stride()) {
      StoreSpan(row, area.width, op.color);
    }
    return;
  }
  // The first row is made, the others are copies of it.
  StoreSpan(first, area.width, op.color);
  const std::size_t bytes = static_cast<std::size_t>(area.width) * 3;
  for (int y = 1; y < area.height; ++y) {
    row += canvas.stride();
    std::memcpy(row, first, bytes);
  }
}

// Blends `color` by the coverage of `glyph`, whose top-left corner is at
// (left, top), into the pixels of `area`.
void PaintGlyph(const GlyphImage& glyph, int left, int top, const Rect& area, Rgb color,
                const Canvas& canvas) {
  const Rect box = Rect{left, top, glyph.width, glyph.height}.Intersect(area);
  if (box.empty()) return;
  CHECK(glyph.coverage.size() == static_cast<std::size_t>(glyph.width) * glyph.height);
  const std::size_t coverage_stride = static_cast<std::size_t>(glyph.width);
  const std::uint8_t* coverage = glyph.coverage.data() +
                                 static_cast<std::size_t>(box.top - top) * coverage_stride +
                                 (box.left - left);
  std::uint8_t* row = canvas.Pixel(box.left, box.top);
  for (int y = 0; y < box.height; ++y, coverage += coverage_stride, row += canvas.stride()) {
    std::uint8_t* pixel = row;
    for (int x = 0; x < box.width; ++x, pixel += 3) {
      const int alpha = coverage[x];
      if (alpha == 0) continue;
      if (alpha == 255) {
        pixel[0] = color.r, pixel[1] = color.g, pixel[2] = color.b;
      } else {
        pixel[0] = Blend(pixel[0], color.r, alpha);
        pixel[1] = Blend(pixel[1], color.g, alpha);
        pixel[2] = Blend(pixel[2], color.b, alpha);
      }
    }
  }
}

void PaintText(const TextOp& op, GlyphSource& glyphs, const Canvas& canvas) {
  const Rect area = op.clip.Intersect(canvas.bounds());
  if (area.empty()) return;
  int pen = op.x;
  for (std::size_t pos = 0; pos < op.text.size() && pen < area.right();) {
    const GlyphImage& glyph = glyphs.Glyph(op.font, NextCodePoint(op.text, pos));
    PaintGlyph(glyph, pen + glyph.left, op.baseline - glyph.top, area, op.color, canvas);
    pen += glyph.advance;
  }
}

void PaintOps(std::span<const PaintOp> ops, GlyphSource& glyphs, Bitmap& bitmap) {
  const Canvas canvas(bitmap);
  for (const PaintOp& op : ops) {
    if (const auto* fill = std::get_if<FillOp>(&op)) {
      PaintFill(*fill, canvas);
    } else {
      PaintText(std::get<TextOp>(op), glyphs, canvas);
    }
  }
}

// Paints `fill` except where the rectangles of `holes` lie, row by row.
void PaintFillAround(const FillOp& fill, std::span<const Rect> holes, const Canvas& canvas) {
  const Rect area = fill.rect.Intersect(fill.clip).Intersect(canvas.bounds());
  std::vector<std::pair<int, int>> spans;
  for (int y = area.top; y < area.bottom(); ++y) {
    spans.clear();
    for (const Rect& hole : holes) {
      if (y >= hole.top && y < hole.bottom()) spans.emplace_back(hole.left, hole.right());
    }
    ForEachGap(spans, area.left, area.right(), [&](int left, int right) {
      StoreSpan(canvas.Pixel(left, y), right - left, fill.color);
    });
  }
}

}  // namespace

void Paint(const DisplayList& list, GlyphSource& glyphs, Bitmap& bitmap) {
  PaintOps(list.ops, glyphs, bitmap);
}

// ---------------------------------------------------------------------------
// GlyphSet

GlyphSet::GlyphSet(const DisplayList& list, GlyphSource& glyphs) {
  for (const PaintOp& op : list.ops) {
    const auto* text = std::get_if<TextOp>(&op);
    if (text == nullptr) continue;
    Face* face = FaceOf(text->font);
    if (face == nullptr) {
      face = &faces_.emplace_back();
      face->bold = text->font.bold;
      face->height = text->font.height;
    }
    for (std::size_t pos = 0; pos < text->text.size();) {
      const char32_t code_point = NextCodePoint(text->text, pos);
      const GlyphImage*& glyph =
          code_point < face->first.size() ? face->first[code_point] : face->others[code_point];
      if (glyph == nullptr) glyph = &glyphs.Glyph(text->font, code_point);
    }
  }
}

GlyphSet::Face* GlyphSet::FaceOf(const FontSpec& font) {
  // A picture's texts come in two or three fonts.
  for (Face& face : faces_) {
    if (face.bold == font.bold && face.height == font.height) return &face;
  }
  return nullptr;
}

const GlyphImage& GlyphSet::Glyph(const FontSpec& font, char32_t code_point) {
  const Face* face = FaceOf(font);
  CHECK(face != nullptr);
  const GlyphImage* glyph = nullptr;
  if (code_point < face->first.size()) {
    glyph = face->first[code_point];
  } else if (const auto it = face->others.find(code_point); it != face->others.end()) {
    glyph = it->second;
  }
  CHECK(glyph != nullptr);
  return *glyph;
}

// ---------------------------------------------------------------------------
// PreparedPicture

namespace {

// The texts of `list` copied into one block, which the operations then view.
std::unique_ptr<char[]> OwnTexts(DisplayList& list) {
  std::size_t bytes = 0;
  for (const PaintOp& op : list.ops) {
    if (const auto* text = std::get_if<TextOp>(&op)) bytes += text->text.size();
  }
  auto texts = std::make_unique<char[]>(std::max<std::size_t>(bytes, 1));
  char* next = texts.get();
  for (PaintOp& op : list.ops) {
    auto* text = std::get_if<TextOp>(&op);
    if (text == nullptr) continue;
    std::copy(text->text.begin(), text->text.end(), next);
    text->text = std::string_view(next, text->text.size());
    next += text->text.size();
  }
  return texts;
}

}  // namespace

PreparedPicture::PreparedPicture(DisplayList list, GlyphSource& glyphs, Rgb background)
    : texts_(OwnTexts(list)),
      list_(std::move(list)),
      glyphs_(list_, glyphs),
      background_(background) {}

Bitmap PreparedPicture::Paint() {
  const Rect client{0, 0, list_.width, list_.height};
  std::span<const PaintOp> ops = list_.ops;
  const FillOp* first = ops.empty() ? nullptr : std::get_if<FillOp>(&ops.front());
  if (first == nullptr || first->rect != client || first->clip != client) {
    Bitmap bitmap(list_.width, list_.height, background_);
    PaintOps(ops, glyphs_, bitmap);
    return bitmap;
  }
  // The list starts with the form's background over the whole client area.
  // A picture is a few megabytes, mostly grids that paint every pixel of
  // their own: the background is painted only around them, and the bitmap
  // is not written before.
  Bitmap bitmap(list_.width, list_.height, Bitmap::kUnfilled);
  const Canvas canvas(bitmap);
  PaintFillAround(*first, list_.opaque, canvas);
  PaintOps(ops.subspan(1), glyphs_, bitmap);
  return bitmap;
}

Result<std::unique_ptr<PreparedPicture>> PrepareForm(const Form& form) {
  Fonts* fonts = SharedFonts();
  if (fonts == nullptr) return SharedFontsStatus().Prefixed("drawing the view");
  return std::make_unique<PreparedPicture>(LayoutForm(form, *fonts), *fonts, form.background);
}

Result<Bitmap> RenderForm(const Form& form) {
  DV_ASSIGN_OR_RETURN(std::unique_ptr<PreparedPicture> picture, PrepareForm(form));
  return picture->Paint();
}

}  // namespace dorvesta
