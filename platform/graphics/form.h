// The controls of a window as data: labels, grids and plain panels with
// their places, fonts and colours. The window's owner keeps them; the
// renderer draws a Form (a list of them in stacking order) into a bitmap, so
// that the screen and the saved pictures come from one drawing.
#ifndef DORVESTA_PLATFORM_GRAPHICS_FORM_H_
#define DORVESTA_PLATFORM_GRAPHICS_FORM_H_

#include <string>
#include <variant>
#include <vector>

#include "platform/base/color.h"
#include "platform/text/string_grid.h"

namespace dorvesta {

struct FontSpec {
  int height = 11;  // character height in pixels (a Windows font size of -height)
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// A text label; it sizes itself to its text.
struct Label {
  int left = 0, top = 0;
  std::string text;
  FontSpec font;
  Rgb color = kWindowText;
  bool visible = true;
};

// A grid on screen: the grid's own cells, widths and heights, drawn inside
// the box from its top-left corner and clipped to it.
struct GridBox {
  int left = 0, top = 0, width = 0, height = 0;
  StringGrid grid;
  bool visible = true;
  bool grid_lines = true;
};

// A plain rectangle (the import notice), with the labels inside it given
// relative to its top-left corner.
struct PanelBox {
  int left = 0, top = 0, width = 0, height = 0;
  Rgb color = kButtonFace;
  bool visible = false;
  std::vector<const Label*> labels;
};

using FormItem = std::variant<const Label*, const GridBox*, const PanelBox*>;

struct Form {
  int client_width = 0, client_height = 0;
  Rgb background = kButtonFace;
  std::vector<FormItem> items;  // bottom first; invisible items are skipped
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_GRAPHICS_FORM_H_
