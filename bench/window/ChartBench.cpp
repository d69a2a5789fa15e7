// What the census chart costs: keeping the story after every generation (against the
// generation itself), drawing one frame of it, the memory a long story keeps and a cut of it,
// and the real window's full speed with the chart hidden and shown. Meant for a real X server:
//   bash tools/with-xvfb.sh build/release/bench/window/kestrava_chart_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <chrono>
#include <memory>
#include <string>

#include "CensusChart.h"
#include "ErrorBox.h"
#include "Form1Factory.h"
#include "History.h"
#include "Translations.h"
#include "WorldMap.h"

namespace {

using kestrava::CensusStory;
using kestrava::History;
using kestrava::RunState;
using kestrava::World;

constexpr std::uint32_t kSeed = 20261218u;
// The first 1,500 generations of a game, as the other running benchmarks take.
constexpr int kRunGenerations = 1500;

const kestrava::Raster& Map() {
  static const kestrava::Raster map = [] {
    std::string origin;
    return kestrava::bench::WorldMap(&origin);
  }();
  return map;
}

using Clock = std::chrono::steady_clock;

// A run with its history, as the window keeps it; argument 1 keeps the story too. The manual
// time is the story's alone; the counters give it per generation beside the generation's own.
void Run(benchmark::State& bm) {
  const bool withStory = bm.range(0) == 1;
  double storySeconds = 0;
  double stepSeconds = 0;
  for (auto _ : bm) {
    World world(Map(), RunState{kSeed, 0, 0, {}});
    History history(world);
    CensusStory story;
    double kept = 0;
    for (int g = 0; g < kRunGenerations; ++g) {
      const auto start = Clock::now();
      history.Step();
      const auto stepped = Clock::now();
      if (withStory) story.Follow(history, world);
      const auto followed = Clock::now();
      stepSeconds += std::chrono::duration<double>(stepped - start).count();
      kept += std::chrono::duration<double>(followed - stepped).count();
    }
    storySeconds += kept;
    bm.SetIterationTime(kept);
    benchmark::DoNotOptimize(story.End());
  }
  const double generations = static_cast<double>(bm.iterations()) * kRunGenerations;
  bm.counters["generation_us"] = stepSeconds / generations * 1e6;
  bm.counters["story_ns"] = storySeconds / generations * 1e9;
}
BENCHMARK(Run)
    ->ArgName("story")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One frame of the chart at its first size, every column of the series in use.
void DrawFrame(benchmark::State& bm) {
  World world(Map(), RunState{kSeed, 0, 0, {}});
  History history(world);
  CensusChart chart(nullptr, history, world);
  for (int g = 0; g < kRunGenerations; ++g) {
    history.Step();
    chart.Follow();
  }
  for (auto _ : bm) benchmark::DoNotOptimize(chart.grab());
  bm.counters["columns"] = static_cast<double>(chart.Story().Series().Columns().size());
}
BENCHMARK(DrawFrame)->Unit(benchmark::kMillisecond);

// A long story's memory, and a cut in its middle (the series folded again from its counts).
void LongStory(benchmark::State& bm) {
  const std::int64_t generations = bm.range(0);
  for (auto _ : bm) {
    World world(Map(), RunState{kSeed, 0, 0, {}});
    History history(world);
    CensusStory story;
    for (std::int64_t g = 0; g < generations; ++g) {
      history.Step();
      story.Follow(history, world);
    }
    bm.counters["MB"] = static_cast<double>(story.Bytes()) / (1 << 20);
    bm.counters["bytes_per_generation"] =
        static_cast<double>(story.Bytes()) / static_cast<double>(generations);
    history.GoTo(generations / 2);
    kestrava::Switches s = world.CurrentSwitches();
    s.favour = !s.favour;
    world.SetSwitches(s);
    const auto start = Clock::now();
    story.Follow(history, world);
    bm.counters["cut_ms"] = std::chrono::duration<double>(Clock::now() - start).count() * 1e3;
  }
}
BENCHMARK(LongStory)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

// Counts the paints of what it watches.
class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint;
    return false;
  }
};

// The window at full speed for 1,500 generations from its start; argument 1 with the chart
// shown. Items per second are generations per second; chart_frames_per_s, the chart's
// drawings.
void FullSpeed(benchmark::State& bm) {
  PaintCount chartPaints;
  double seconds = 0;
  for (auto _ : bm) {
    std::unique_ptr<TForm1> form = kestrava::CreateForm1();
    form->SetFullSpeed(true);
    form->show();
    form->activateWindow();
    form->Chart()->installEventFilter(&chartPaints);
    if (bm.range(0) == 1) form->Action(QStringLiteral("actionChart"))->trigger();
    QEventLoop loop;
    QObject::connect(form.get(), &TForm1::GenerationDone, &loop, [&] {
      if (form->Generation() < kRunGenerations) return;
      form->Image3Click();
      loop.quit();
    });
    const auto start = Clock::now();
    form->Image2Click();
    loop.exec();
    const double ran = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += ran;
    bm.SetIterationTime(ran);
    bm.SetItemsProcessed(bm.items_processed() + form->Generation());
    form->DoDestroy();
  }
  bm.counters["chart_frames_per_s"] = chartPaints.paints / seconds;
}
BENCHMARK(FullSpeed)
    ->ArgName("chart")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  kestrava::InstallTranslations();
  kestrava::SetErrorReporter([](const QString& message) { qCritical("%s", qPrintable(message)); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
