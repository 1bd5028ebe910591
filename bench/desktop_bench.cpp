// The desktop program on Qt's offscreen platform: time from launch to the
// monitor's first prompt, and from a keystroke to a picture that shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/connect.h"
#include "app/delegate.h"
#include "app/qt/qt_platform.h"
#include "app/qt/qt_windows.h"
#include "terminal/events.h"
#include "terminal/readback.h"
#include "util/clock.h"
#include "util/diag.h"

namespace {

using Clock = std::chrono::steady_clock;

// Created once in launch() and never deleted; main ends through _Exit, so no destructor runs.
QtPlatform* platform = nullptr;
// Set once in launch() and reported with every result as the counter startup_to_prompt_ms.
double startupMillis = 0;

// True once memory setup is done, window 0 is initialized, its text cursor level is above zero and
// no key is still waiting to be read.
bool prompted() {
  const t_Window& w = t_Windows[0];
  return t_MemoryInitDone.load() && w.Initialized && w.TextCursorLevel > 0 && !t_KeyAvailable.load();
}

template <class Done>
void serveUntil(Done done) {
  // No timeout: if done() never holds, the benchmark hangs. Each pass handles Qt events for at
  // most 1 ms, then sleeps 200 µs.
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

Clock::time_point processStart;

void launch() {
  // processStart is set at the top of main, before QApplication is built, so Qt's own start-up
  // counts toward startupMillis.
  const auto start = processStart;
  platform = new QtPlatform;
  app_Connect(*platform);
  app_ApplicationWillFinishLaunching();
  app_ApplicationDidFinishLaunching(platform->measureTitleBarHeight());
  serveUntil(prompted);
  startupMillis = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_KeystrokeToPicture(benchmark::State& state) {
  QWidget* view = platform->window(0)->view();
  for (auto _ : state) {
    const t_Window& w = t_Windows[0];
    // The cursor position is read before the key is sent; the 'a' is expected to land in that cell
    // of screen memory.
    const Int column = w.TextHpos, line = w.TextVpos;
    const auto start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(view, &release);
    serveUntil([&] { return t_ScrnAsc(0, column, line) == 'a'; });
    // Taken after 'a' reaches screen memory; the next wait needs an update that finished at or
    // after this moment.
    const Int shown = u_AbsoluteMillis();
    // A picture made after the character reached the screen's memory.
    serveUntil([&] { return w.UpdateFinished >= shown && prompted(); });
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["startup_to_prompt_ms"] = startupMillis;
}
BENCHMARK(BM_KeystrokeToPicture)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  processStart = Clock::now();
  // A platform the caller already chose in the environment is left alone.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Diagnostics are dropped so they do not mix with the benchmark output.
  u_SetDiagSink([](std::string_view) {});
  QApplication application(argc, argv);
  // The monitor must be at its prompt before benchmark::Initialize, since each iteration starts
  // from a prompt.
  launch();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // _Exit does not flush stdio, so the results are flushed here first.
  std::fflush(nullptr);
  std::_Exit(0);  // the monitor's thread still waits for keys
}
