/*
 * Sets up the result window's controls as plain data and hands them out for drawing. The
 * constructor fills each label, grid and panel through a few small label makers, so fonts and
 * colours stay uniform. Other code then writes into the public members, and AsForm gathers
 * pointers to them in drawing order without copying any. Panel1 holds a pointer to its sibling
 * Label20, so both copy operations have to set that pointer anew.
 */
#include "core/result_view.h"

#include <algorithm>

#include "identification/conclusion.h"
#include "panel/panel_layout.h"

namespace dorvesta {
namespace {

constexpr int kHeaderFont = 15;   // every header label
constexpr int kDefaultFont = 11;  // the window's own font

// The one place where a label's fields are filled. Bold and visible are two neighbouring flags of
// the same type, so calls that pass them bare depend on their order.
Label MakeLabel(int left, int top, std::string text, int height, Rgb color, bool bold = false,
                bool visible = true) {
  Label label;
  label.left = left;
  label.top = top;
  label.text = std::move(text);
  label.font.height = height;
  label.font.bold = bold;
  label.color = color;
  label.visible = visible;
  return label;
}

// The four group headings share top 4 and differ only in their left edge and text.
Label Heading(int left, std::string text) {
  return MakeLabel(left, 4, std::move(text), kHeaderFont, kWindowText, /*bold=*/true);
}
Label CaptionLabel(int left, int top, std::string text, bool visible = true) {
  // The bare false is the bold flag; captions differ from values in colour only.
  return MakeLabel(left, top, std::move(text), kHeaderFont, kGrayText, false, visible);
}
Label ValueLabel(int left, int top, std::string text = "", bool visible = true) {
  return MakeLabel(left, top, std::move(text), kHeaderFont, kWindowText, false, visible);
}

}  // namespace

// The header has four columns, starting at 9, 284, 557 and 832, each with a heading, its captions
// and the value labels to their right. Moving a caption therefore means moving its value label
// too.
ResultView::ResultView() {
  patient_heading = Heading(9, "Patient");
  name_caption = CaptionLabel(9, 22, "Name");
  first_name_caption = CaptionLabel(8, 37, "First Name");
  birth_date_caption = CaptionLabel(9, 52, "Birth Date");
  pid_caption = CaptionLabel(9, 68, "P ID");
  sample_heading = Heading(284, "Sample");
  sid_caption = CaptionLabel(284, 22, "S ID");
  req_date_caption = CaptionLabel(284, 37, "Req.Date", /*visible=*/false);
  result_heading = Heading(557, "Result");
  res_date_caption = CaptionLabel(557, 22, "Res.Date");
  autotest_caption = MakeLabel(557, 37, "AutoTest:", kHeaderFont, kGrayText, /*bold=*/true);
  result_caption = CaptionLabel(557, 52, "Result");
  tech_caption = CaptionLabel(557, 68, "Tech", /*visible=*/false);
  reagent_heading = Heading(832, "Reagent");
  type_caption = CaptionLabel(832, 22, "Type");
  lot_caption = CaptionLabel(832, 37, "Lot");
  expiry_caption = CaptionLabel(832, 52, "Expiry");
  subtype_caption = CaptionLabel(932, 69, "SubType", /*visible=*/false);
  PName_Lb = ValueLabel(90, 22);
  PFName_Lb = ValueLabel(90, 37);
  BDate_Lb = ValueLabel(90, 52);
  PID_Lb = ValueLabel(90, 68);
  SID_Lb = ValueLabel(353, 22);
  SDate_Lb = ValueLabel(353, 37);
  ResDate_Lb = ValueLabel(626, 23);
  // Starts as "NA", so the line reads as not available until other code writes a value.
  AUTO_Test_lb = ValueLabel(634, 37, "NA");
  Result_Lb = ValueLabel(602, 52);
  Tech_Lb = ValueLabel(613, 68, "", /*visible=*/false);
  Type_Lb = ValueLabel(900, 23);
  Lot_Lb = ValueLabel(905, 37);
  Expiry_Lb = ValueLabel(905, 52);
  SubType_Lb = ValueLabel(1005, 69, "", /*visible=*/false);
  No_XML = MakeLabel(224, 46, "No XML", 40, kRed, /*bold=*/true, /*visible=*/false);
  Label15 = MakeLabel(384, 73, "", kDefaultFont, kWindowText, false, /*visible=*/false);
  Conso_lb = MakeLabel(400, 61, "Consolidé", 27, kWindowText, false, /*visible=*/false);
  Label20 = MakeLabel(0, 0, "", 19, kRed);
  // With its top at 89 and height 376 the panel grid ends at 465, 6 pixels above the comment grid.
  // That one ends at 471 + 176 = 647, inside the 669 pixels of client height of a full-size view.
  AdvStringGrid1 = GridBox{6, 89, 1068, 376, MakePanelGrid()};
  Comment_grid = GridBox{6, 471, 1068, 176, MakeCommentGrid()};
  Panel1.width = 200;
  Panel1.height = 200;
  // The notice stays hidden until other code turns the panel on; its text sits in Label20, which
  // is drawn through the panel.
  Panel1.visible = false;
  // Stores the address of this object's own member, which is why the default copy operations would
  // not do.
  Panel1.labels = {&Label20};
}

// Copying the base also copies the pointer in Panel1, which then still refers to the label of
// `other`. Without the reset below, the copy would show the other view's notice and dangle once
// that view is gone.
ResultView::ResultView(const ResultView& other)
    : ResultViewControls(other),
      outer_width_(other.outer_width_),
      outer_height_(other.outer_height_),
      state_(other.state_) {
  Panel1.labels = {&Label20};
}

ResultView& ResultView::operator=(const ResultView& other) {
  ResultViewControls::operator=(other);
  // Must follow the base assignment, which overwrites Panel1.labels with the pointer held by
  // `other`. Assigning a view to itself is harmless, as the same address is written again.
  Panel1.labels = {&Label20};
  outer_width_ = other.outer_width_;
  outer_height_ = other.outer_height_;
  state_ = other.state_;
  return *this;
}

// Takes the fixed largest size, not that of the screen: 1086 x 700 outside, 1078 x 669 inside the
// frame. Both sizes are set together with the state, since the client size is derived from them.
void ResultView::Maximize() {
  state_ = WindowState::kMaximized;
  outer_width_ = kViewMaxWidth;
  outer_height_ = kViewMaxHeight;
}

// A minimised window keeps its size; a picture taken meanwhile shows the
// client area at that size.
void ResultView::Minimize() { state_ = WindowState::kMinimized; }

void ResultView::SetHeight(int outer_height) {
  // A height of 50 becomes 79 and one of 900 becomes 700. Width and state stay as they are, so a
  // maximised view can be made lower and still report kMaximized.
  outer_height_ = std::clamp(outer_height, kViewMinHeight, kViewMaxHeight);
}

Form ResultView::AsForm() const {
  Form form;
  form.client_width = ClientWidth();
  form.client_height = ClientHeight();
  form.background = kButtonFace;
  // Later items are drawn over earlier ones, so the grids go in first and cannot cover a label or
  // the panel.
  form.items = {&AdvStringGrid1, &Comment_grid};
  // A label added to the view must be listed here too, or it is not drawn. Label20 is left out
  // because Panel1 carries it; as an item of its own it would also be placed relative to the
  // window instead of the panel.
  for (const Label* label : {&patient_heading,
                             &name_caption,
                             &first_name_caption,
                             &birth_date_caption,
                             &pid_caption,
                             &sample_heading,
                             &sid_caption,
                             &req_date_caption,
                             &result_heading,
                             &res_date_caption,
                             &autotest_caption,
                             &result_caption,
                             &tech_caption,
                             &reagent_heading,
                             &type_caption,
                             &lot_caption,
                             &expiry_caption,
                             &subtype_caption,
                             &PName_Lb,
                             &PFName_Lb,
                             &BDate_Lb,
                             &PID_Lb,
                             &SID_Lb,
                             &SDate_Lb,
                             &ResDate_Lb,
                             &AUTO_Test_lb,
                             &Result_Lb,
                             &Tech_Lb,
                             &Type_Lb,
                             &Lot_Lb,
                             &Expiry_Lb,
                             &SubType_Lb,
                             &No_XML,
                             &Label15,
                             &Conso_lb}) {
    // Hidden labels are handed over as well; their visible flag goes with them, so the list need
    // not depend on the view's state.
    form.items.push_back(label);
  }
  form.items.push_back(&Panel1);
  return form;
}

}  // namespace dorvesta
