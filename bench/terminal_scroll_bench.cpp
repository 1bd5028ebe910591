// Scrolling the monitor's terminal (80 x 25 cells of 16 x 32 pixels at 24
// bits) beside a plain memmove of the same bytes, and the glyph blit behind
// every printed character.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "bench/bench_start.h"
#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/scroll.h"
#include "terminal/window.h"

namespace {

constexpr uint8_t kWindow = 0;
constexpr Int kColumns = 80, kLines = 25, kGlyphWidth = 16, kGlyphHeight = 32, kDepth = 24;
constexpr Int kLineBytes = kColumns * kGlyphWidth * kGlyphHeight * kDepth / 8;
// What a full-width scroll moves: every pixel row but one text line's, and
// both text planes but one line of each.
constexpr Int kMovedBytes = kLines * kLineBytes - kLineBytes + 2 * (kLines - 1) * kColumns;

// The monitor's window once per process, every cell written.
t_Window& prepare() {
  static t_Window& window = []() -> t_Window& {
    benchStartUp();
    t_InitWindow(kWindow, kDepth, false, kColumns * kGlyphWidth, kLines * kGlyphHeight, 16, 16,
                 t_LoadFontResource("MenloRegular 16x32.font"), true);
    for (Int line = 1; line <= kLines; ++line)
      for (Int column = 1; column <= kColumns; ++column)
        t_PrintSymbol(kWindow, static_cast<uint8_t>(32 + (line * kColumns + column) % 95), column, line);
    return t_Windows[kWindow];
  }();
  t_FullArea(kWindow);
  return window;
}

void BM_t_ScrollUp(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    t_ScrollUp(kWindow);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kMovedBytes);
}
BENCHMARK(BM_t_ScrollUp)->Unit(benchmark::kMicrosecond);

// The peer: the same number of bytes moved one text line down in memory.
void BM_memmove_SameBytes(benchmark::State& state) {
  std::vector<uint8_t> buffer(static_cast<size_t>(kMovedBytes + kLineBytes), 0x5A);
  for (auto _ : state) {
    std::memmove(buffer.data(), buffer.data() + kLineBytes, static_cast<size_t>(kMovedBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kMovedBytes);
}
BENCHMARK(BM_memmove_SameBytes)->Unit(benchmark::kMicrosecond);

// An area one column short of the width takes the cell-by-cell path.
void BM_t_ScrollUp_NarrowArea(benchmark::State& state) {
  prepare();
  t_Window& w = t_Windows[kWindow];
  w.TextLastColumn = kColumns - 1;
  for (auto _ : state) {
    t_ScrollUp(kWindow);
    benchmark::ClobberMemory();
  }
  t_FullArea(kWindow);
  state.SetBytesProcessed(state.iterations() * (kMovedBytes * (kColumns - 1) / kColumns));
}
BENCHMARK(BM_t_ScrollUp_NarrowArea)->Unit(benchmark::kMicrosecond);

void BM_t_PrintSymbol(benchmark::State& state) {
  prepare();
  Int cell = 0;
  for (auto _ : state) {
    t_PrintSymbol(kWindow, static_cast<uint8_t>(33 + cell % 90), static_cast<uint8_t>(cell), cell % kColumns + 1,
                  cell / kColumns % kLines + 1);
    ++cell;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * kGlyphWidth * kGlyphHeight * kDepth / 8);
}
BENCHMARK(BM_t_PrintSymbol);

}  // namespace

BENCHMARK_MAIN();
