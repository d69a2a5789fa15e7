/*
 * Times TFormRgn::BuildRegion on two pictures, the shipped skin and a generated one. Both
 * benchmarks go through BuildRegionOf, which sets up a window and form once and then times only
 * repeated builds. The region services it installs count rectangle requests, from which the
 * reported counters are derived.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include "FormRgn.h"
#include "SkinPicture.h"

namespace {

// The default region calls, counting the rectangles asked for.
class CountingRegionServices : public kestrava::QtRegionServices {
 public:
  kestrava::RegionHandle CreateRectRgn(int left, int top, int right, int bottom) override {
    ++rectangles;
    return QtRegionServices::CreateRectRgn(left, top, right, bottom);
  }
  // Total over the builds of one BuildRegionOf call: 5,010 requests in 10 iterations report 5,010
  // / 10 - 1 = 500 runs.
  long rectangles = 0;
};

void BuildRegionOf(benchmark::State& state, const QImage& picture) {
  CountingRegionServices services;
  QWidget window(nullptr, Qt::FramelessWindowHint);
  TFormRgn form_rgn(&window);
  form_rgn.SetRegionServices(&services);
  form_rgn.SetAutoSize(true);
  form_rgn.SetPicture(picture);
  window.resize(form_rgn.size());
  // Magenta, the ground colour of GeneratedSkin; its near-magenta pixels (254, 6, 254) differ from
  // it.
  form_rgn.SetTransparentColor(0xFF00FF);
  for (auto _ : state) {
    form_rgn.BuildRegion();
    benchmark::DoNotOptimize(form_rgn.Region());
  }
  // One empty start region per build, the rest one per run.
  state.counters["runs"] = static_cast<double>(services.rectangles) / state.iterations() - 1;
  state.counters["region_rects"] = form_rgn.Region()->shape.rectCount();
}

void BM_BuildRegionOfShippedSkin(benchmark::State& state) {
  const QImage skin(QStringLiteral(KESTRAVA_SKIN_BMP));
  if (skin.isNull()) {
    state.SkipWithError("assets/Skin.bmp missing or unreadable");
    return;
  }
  BuildRegionOf(state, skin);
}
BENCHMARK(BM_BuildRegionOfShippedSkin)->Unit(benchmark::kMillisecond);

void BM_BuildRegionOfGeneratedSkin(benchmark::State& state) {
  BuildRegionOf(state, GeneratedSkin());
}
BENCHMARK(BM_BuildRegionOfGeneratedSkin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede QApplication, which picks its platform plugin on construction; a value already
  // set in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
