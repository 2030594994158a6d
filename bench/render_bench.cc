// Drawing the result view as it stands after an analysis (an 11-cell panel
// with reactions and a filled comment table), and encoding it as a picture.
#include <benchmark/benchmark.h>

#include <string>

#include "core/result_view.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/renderer.h"

namespace dorvesta {
namespace {

ResultView AnalysedView() {
  ResultView view;
  view.PName_Lb.text = "DUPONT";
  view.PFName_Lb.text = "Marie";
  view.BDate_Lb.text = "14/03/1961";
  view.SID_Lb.text = "123456789";
  view.ResDate_Lb.text = "14/03/2025 09:48:12";
  view.Result_Lb.text = "A POS K- CcDEe";
  view.Type_Lb.text = "0.8% PANEL A";
  StringGrid& grid = view.AdvStringGrid1.grid;
  grid.SetRowCount(14);
  for (auto [col, width] : {std::pair{0, 35}, {1, 42}, {2, 47}, {31, 100}, {32, 35}}) {
    grid.SetColWidth(col, width);
  }
  for (int col = 3; col <= 30; ++col) grid.SetText(col, 1, "Ag" + std::to_string(col));
  grid.SetText(3, 0, "Rh-hr");
  grid.Merge(3, 0, 8);
  grid.SetBackground(3, 0, kRed);
  grid.SetFontColor(3, 0, kWhite);
  for (int cell = 1; cell <= 11; ++cell) {
    const int row = cell + 1;
    grid.SetText(0, row, std::to_string(cell));
    grid.SetBackground(0, row, kRed);
    grid.SetFontColor(0, row, kWhite);
    for (int col = 3; col <= 30; ++col) grid.SetText(col, row, (col + cell) % 3 ? "+" : "0");
    for (int col : {17, 18, 21, 24, 25, 26, 27}) grid.SetBackground(col, row, kSalmon);
    grid.SetText(33, row, cell % 2 ? "0" : "2+");
  }
  grid.SetText(0, 13, "Mode of Reactivity");
  grid.Merge(0, 13, 3);
  view.AdvStringGrid1.height = 22 * 11 + 70;
  StringGrid& comment = view.Comment_grid.grid;
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 10; ++col) comment.SetText(col, row, "Fya 34%");
  }
  return view;
}

void BM_RenderResultView(benchmark::State& state) {
  const ResultView view = AnalysedView();
  for (auto _ : state) {
    Result<Bitmap> picture = RenderForm(view.AsForm());
    if (!picture.ok()) state.SkipWithError(picture.status().message().c_str());
    benchmark::DoNotOptimize(picture);
  }
}
BENCHMARK(BM_RenderResultView)->Unit(benchmark::kMillisecond);

// Times encoding `picture`, or says why there is none.
void TimeEncoding(benchmark::State& state, const Result<Bitmap>& picture) {
  if (!picture.ok()) {
    state.SkipWithError(picture.status().message().c_str());
    return;
  }
  for (auto _ : state) {
    Result<std::string> jpeg = EncodeJpeg(*picture, kJpegQuality);
    benchmark::DoNotOptimize(jpeg);
  }
}

void BM_EncodeResultViewJpeg(benchmark::State& state) {
  TimeEncoding(state, RenderForm(AnalysedView().AsForm()));
}
BENCHMARK(BM_EncodeResultViewJpeg)->Unit(benchmark::kMillisecond);

// The same view read back from its JPEG, as the throughput benchmark's floor
// encodes it: the codec's noise should cost the encoder about nothing.
void BM_EncodeDecodedResultViewJpeg(benchmark::State& state) {
  const Result<Bitmap> picture = RenderForm(AnalysedView().AsForm());
  const Result<std::string> jpeg =
      picture.ok() ? EncodeJpeg(*picture, kJpegQuality) : picture.status();
  TimeEncoding(state, jpeg.ok() ? DecodeJpeg(*jpeg) : jpeg.status());
}
BENCHMARK(BM_EncodeDecodedResultViewJpeg)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorvesta
