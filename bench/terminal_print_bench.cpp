// Printing into an 80 x 25 window of 16 x 32 glyphs at 24 bits (1280 x 800
// pixels), with and without scrolling.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_start.h"
#include "bench/peer_ratio.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "terminal/init.h"
#include "terminal/output.h"
#include "terminal/window.h"

namespace {

constexpr uint8_t kWin = 0;
constexpr Int kColumns = 80, kLines = 25;
// The monitor's own text font (copied beside the build's programs).
const char* const kFontName = "MenloRegular 16x32.font";

bool prepare() {
  static const bool ready = [] {
    benchStartUp();
    t_InitWindow(kWin, 24, kColumns, kLines, 16, kFontName);
    return t_Windows[kWin].Initialized && t_Windows[kWin].TextMemoryStart >= 0;
  }();
  return ready;
}

// One screen less one cell, so the cursor never leaves the last line.
Bytes fullScreen() {
  Bytes text(static_cast<size_t>(kColumns * kLines - 1));
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>(33 + i % 94);
  return text;
}

void BM_t_Print_Bytes_NoScroll(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("window not set up");
  const Bytes text = fullScreen();
  for (auto _ : state) {
    t_CursorHome(kWin);
    t_Print(kWin, text);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_t_Print_Bytes_NoScroll)->Unit(benchmark::kMicrosecond);

void BM_t_Print_String_NoScroll(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("window not set up");
  // Every fourth character a two-byte UTF-8 sequence (Latin-1 above 127).
  std::string text;
  for (Int i = 0; i < kColumns * kLines - 1; ++i) {
    if (i % 4 == 3) {
      text += static_cast<char>(0xC3);
      text += static_cast<char>(0x80 + i % 64);
    } else {
      text += static_cast<char>(33 + i % 94);
    }
  }
  for (auto _ : state) {
    t_CursorHome(kWin);
    t_Print(kWin, text);
  }
  state.SetItemsProcessed(state.iterations() * (kColumns * kLines - 1));
}
BENCHMARK(BM_t_Print_String_NoScroll)->Unit(benchmark::kMicrosecond);

// A 64 KiB monitor dump: 4096 lines, so nearly every line scrolls the window.
void BM_t_PrintSmart_MonitorDump64KiB(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("window not set up");
  cpu_MonitorPrepareMemory();
  for (Int a = 0x10000; a < 0x20000; ++a) mmu_SetByte(a, static_cast<uint8_t>(a * 7), 1);
  const Bytes dump = cpu_MonitorDump(0x10000, 0x1FFFF, 6);
  const auto lines = std::count(dump.begin(), dump.end(), uint8_t{13}) + 1;
  for (auto _ : state) t_PrintSmart(kWin, dump);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(dump.size()));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_t_PrintSmart_MonitorDump64KiB)->Unit(benchmark::kMillisecond);

// The peer: one full screen of 80 x 25 characters drawn.
void BM_FullScreenDrawing(benchmark::State& state) {
  if (!prepare()) return state.SkipWithError("window not set up");
  const Bytes text = fullScreen();
  for (auto _ : state) {
    t_CursorHome(kWin);
    t_Print(kWin, text);
  }
}
BENCHMARK(BM_FullScreenDrawing)->Unit(benchmark::kMillisecond);

void printRatios(const BenchTimes& times) {
  const auto screen = times.find("BM_FullScreenDrawing");
  const auto dump = times.find("BM_t_PrintSmart_MonitorDump64KiB");
  if (screen == times.end() || dump == times.end() || screen->second <= 0) return;
  std::printf("\nThe 64 KiB dump costs %.1f full-screen drawings.\n", dump->second / screen->second);
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithPeers(argc, argv, printRatios); }
