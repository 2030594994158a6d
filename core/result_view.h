// The result view: the one window of the system, as data.
//
// Every control keeps its place, font and colour here; the handlers write
// into the members by name (view.PName_Lb.text = ...), and AsForm() hands
// the whole window to the renderer, for the screen and for the saved
// pictures alike. Positions are in pixels within the client area.
#ifndef DORVESTA_CORE_RESULT_VIEW_H_
#define DORVESTA_CORE_RESULT_VIEW_H_

#include <string>

#include "platform/graphics/form.h"

namespace dorvesta {

enum class WindowState { kNormal, kMaximized, kMinimized };

// Outer size limits of the window; a maximised window is held to the
// largest size.
constexpr int kViewMinWidth = 344, kViewMinHeight = 79;
constexpr int kViewMaxWidth = 1086, kViewMaxHeight = 700;
// What the frame takes from the outer size: borders and the title bar.
constexpr int kViewFrameWidth = 8, kViewFrameHeight = 31;

// The controls of the view, plainly copyable.
struct ResultViewControls {
  std::string Caption = "dorvesta ver ";

  // Group headings (bold, black) and caption labels (grey).
  Label patient_heading, name_caption, first_name_caption, birth_date_caption, pid_caption;
  Label sample_heading, sid_caption, req_date_caption;
  Label result_heading, res_date_caption, autotest_caption, result_caption, tech_caption;
  Label reagent_heading, type_caption, lot_caption, expiry_caption, subtype_caption;

  // Value labels (black); they size themselves to their text.
  Label PName_Lb, PFName_Lb, BDate_Lb, PID_Lb;
  Label SID_Lb, SDate_Lb;
  Label ResDate_Lb, AUTO_Test_lb, Result_Lb, Tech_Lb;
  Label Type_Lb, Lot_Lb, Expiry_Lb, SubType_Lb;

  // Markers over the header.
  Label No_XML, Label15, Conso_lb;

  GridBox AdvStringGrid1;
  GridBox Comment_grid;

  // The import notice and its label (placed relative to the panel).
  PanelBox Panel1;
  Label Label20;
};

class ResultView : public ResultViewControls {
 public:
  ResultView();
  // Copies keep the notice panel pointing at their own label.
  ResultView(const ResultView& other);
  ResultView& operator=(const ResultView& other);

  // Window geometry.
  void Maximize();
  void Minimize();
  // Sets the outer height, held within the size limits.
  void SetHeight(int outer_height);
  int Width() const { return outer_width_; }
  int Height() const { return outer_height_; }
  WindowState State() const { return state_; }
  int ClientWidth() const { return outer_width_ - kViewFrameWidth; }
  int ClientHeight() const { return outer_height_ - kViewFrameHeight; }

  // The client area as a form, bottom first: the grids, the header labels,
  // the markers, and the notice panel on top. The form points into this
  // view and is valid while the view is neither changed nor destroyed.
  Form AsForm() const;

 private:
  int outer_width_ = kViewMaxWidth;
  int outer_height_ = kViewMaxHeight;
  WindowState state_ = WindowState::kNormal;
};

}  // namespace dorvesta

#endif  // DORVESTA_CORE_RESULT_VIEW_H_
