// The real window while it runs: generations per second at each paced speed, with the 1 ms
// timer and at full speed, next to the same sweep without a window (what kestrava-sim runs),
// measured in the same run so that the machine's load is the same for all; and the time from
// starting to build Form1 to the first paint of the map. Meant for a real X server:
//   bash tools/with-xvfb.sh build/release/bench/window/kestrava_window_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "EmbeddedMap.h"
#include "ErrorBox.h"
#include "Form1Factory.h"
#include "MapFile.h"
#include "Random.h"
#include "Resources.h"
#include "Sweep.h"
#include "Translations.h"

namespace {

// Stops `loop` at the first paint of the skin that comes after the first generation.
class FirstMapPaint : public QObject {
 public:
  FirstMapPaint(TForm1& form, QEventLoop& loop) : form_(form), loop_(loop) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && form_.Activated()) {
      QTimer::singleShot(0, &loop_, &QEventLoop::quit);  // after this paint has finished
    }
    return false;
  }

 private:
  TForm1& form_;
  QEventLoop& loop_;
};

void BM_StartToFirstPaintedMap(benchmark::State& state) {
  for (auto _ : state) {
    QEventLoop loop;
    QTimer guard;
    guard.callOnTimeout(&loop, &QEventLoop::quit);
    std::unique_ptr<TForm1> form = kestrava::CreateForm1();
    FirstMapPaint watcher(*form, loop);
    form->findChild<QWidget*>(QStringLiteral("FormRgn1"))->installEventFilter(&watcher);
    form->show();
    form->activateWindow();
    guard.start(10000);
    loop.exec();
    if (!form->Activated()) state.SkipWithError("the window was never activated");
    state.PauseTiming();
    form->DoDestroy();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartToFirstPaintedMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The running benchmarks all take the same first 1,500 generations of a run: a world full of free
// land sweeps at another rate than one that has settled.
constexpr int kHundreds = 15;

// Each iteration runs the event loop until 100 more generations are done; items per second is
// generations per second, painting and input handling included. Argument 1: at full speed,
// where a tick runs many generations, so the count is taken from the form.
void BM_GenerationsWhileRunning(benchmark::State& state) {
  std::unique_ptr<TForm1> form = kestrava::CreateForm1();
  form->SetFullSpeed(state.range(0) == 1);
  form->show();
  form->activateWindow();
  QEventLoop loop;
  int toGo = 0;
  QObject::connect(form.get(), &TForm1::GenerationDone, &loop, [&] {
    if (--toGo == 0) loop.quit();
  });
  form->Image2Click();
  const std::int64_t first = form->Generation();
  for (auto _ : state) {
    toGo = 100;
    loop.exec();
  }
  form->Image3Click();
  state.SetItemsProcessed(form->Generation() - first);
  form->DoDestroy();
}
BENCHMARK(BM_GenerationsWhileRunning)
    ->ArgName("full_speed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kHundreds);

// The window's built-in world swept as kestrava-sim sweeps it, through the same phases of a run
// (from generation 0, for about as long), so its rate is the one full speed is held against.
void BM_GenerationsWithoutWindow(benchmark::State& state) {
  kestrava::Raster map =
      kestrava::DecodeMap(kestrava::AsBytes(kestrava::EmbeddedMapBytes()), "built-in map");
  std::unique_ptr<kestrava::Sweeper> sweeper = kestrava::MakeSweeper();
  kestrava::RandomSource random(4242);
  const kestrava::Switches switches;
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) benchmark::DoNotOptimize(sweeper->Sweep(map, random, switches));
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_GenerationsWithoutWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kHundreds);

// Last, so that the runs above share one moment of the machine. A paced speed held for a
// minute, painting included: generations per second against the rate asked for (the counter
// of_rate, 1 when exact).
void BM_PacedSpeed(benchmark::State& state) {
  constexpr int kSeconds = 60;
  const int rate = static_cast<int>(state.range(0));
  std::unique_ptr<TForm1> form = kestrava::CreateForm1();
  form->SetSpeed({kestrava::Speed::Kind::Paced, rate});
  form->show();
  form->activateWindow();
  QEventLoop loop;
  std::int64_t ran = 0;
  double seconds = 0;
  for (auto _ : state) {
    const std::int64_t first = form->Generation();
    QElapsedTimer clock;
    clock.start();
    form->Image2Click();
    QTimer::singleShot(kSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    form->Image3Click();
    seconds += clock.nsecsElapsed() * 1e-9;
    ran += form->Generation() - first;
  }
  state.SetItemsProcessed(ran);
  state.counters["of_rate"] = ran / seconds / rate;
  form->DoDestroy();
}
BENCHMARK(BM_PacedSpeed)
    ->ArgName("per_second")
    ->Arg(5)
    ->Arg(15)
    ->Arg(30)
    ->Arg(60)
    ->Arg(120)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  kestrava::InstallTranslations();
  // A failure would open a modal box and stall the run; say it and carry on instead.
  kestrava::SetErrorReporter([](const QString& message) { qCritical("%s", qPrintable(message)); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
