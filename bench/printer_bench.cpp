// The virtual printer's cost on the desktop: 1 MiB printed in 4 KiB pieces,
// shown in the printer window on Qt's offscreen
// platform. Reports how many times the page was redrawn and how long the UI
// thread was busy, beside the time it takes the UI thread to show the whole
// mebibyte once (the least any printer must spend).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/connect.h"
#include "app/qt/qt_platform.h"
#include "sidewindows/printer.h"
#include "util/diag.h"

namespace {

constexpr size_t kTotal = size_t{1} << 20;
constexpr size_t kPiece = 4096;

QtPlatform* platform = nullptr;

// 4 KiB of printable lines of 63 characters and a line feed.
Bytes piece(size_t n) {
  Bytes bytes(kPiece);
  for (size_t i = 0; i < kPiece; ++i) bytes[i] = (i % 64 == 63) ? '\n' : static_cast<uint8_t>(32 + (i + n) % 95);
  return bytes;
}

void BM_Printer_1MiB_In4KiBPieces(benchmark::State& state) {
  QPlainTextEdit* page = platform->window(9)->textView();
  for (auto _ : state) {
    p_InitPrinter();
    long updates = 0;
    const auto connection = QObject::connect(page, &QPlainTextEdit::textChanged, [&] { ++updates; });
    std::atomic<bool> produced{false};
    std::thread producer([&] {
      for (size_t n = 0; n < kTotal / kPiece; ++n) {
        p_Print(piece(n));
        if (state.range(0) > 0) std::this_thread::sleep_for(std::chrono::microseconds(state.range(0)));
      }
      produced = true;
    });
    qint64 busyNanos = 0;
    QElapsedTimer wall;
    wall.start();
    while (!produced.load() || static_cast<size_t>(page->document()->characterCount()) < kTotal) {
      QElapsedTimer busy;
      busy.start();
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      busyNanos += busy.nsecsElapsed();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    producer.join();
    QObject::disconnect(connection);
    state.counters["updates"] = static_cast<double>(updates);
    state.counters["ui_busy_ms"] = static_cast<double>(busyNanos) / 1e6;
    state.counters["wall_ms"] = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  }
}
// As fast as the producer can, and one piece every 4 ms (a second in all).
BENCHMARK(BM_Printer_1MiB_In4KiBPieces)->ArgName("pause_us")->Arg(0)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The peer: the whole mebibyte shown once.
void BM_TextView_1MiB_Once(benchmark::State& state) {
  QPlainTextEdit* page = platform->window(9)->textView();
  std::string text;
  for (size_t n = 0; n < kTotal / kPiece; ++n) {
    const Bytes bytes = piece(n);
    text.append(bytes.begin(), bytes.end());
  }
  const QString shown = QString::fromStdString(text);
  for (auto _ : state) {
    page->setPlainText(shown);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}
BENCHMARK(BM_TextView_1MiB_Once)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  u_SetDiagSink([](std::string_view) {});
  QApplication application(argc, argv);
  platform = new QtPlatform;  // never freed: the printer's thread may still reach it
  app_Connect(*platform);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  p_StopPrinter();
  std::fflush(nullptr);
  std::_Exit(0);
}
