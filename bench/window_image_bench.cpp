// The window image of the monitor's picture size (1280 x 800) at each bit
// depth beside a memcpy of the same number of output bytes; after the runs
// the ratio of each conversion to the memcpy is printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_start.h"
#include "bench/peer_ratio.h"
#include "terminal/image.h"
#include "terminal/init.h"
#include "terminal/refresh.h"
#include "terminal/window.h"

namespace {

constexpr Int kWidth = 1280, kHeight = 800;
constexpr size_t kOutputBytes = static_cast<size_t>(kWidth * kHeight * 4);

// Window 0 at the given depth, its graphic block filled with varied bytes.
void prepare(Int depth) {
  static Int prepared = 0;
  if (prepared == depth) return;
  benchStartUp();
  t_InitWindow(0, depth, true, kWidth, kHeight, 16, 16, t_Font{}, true);
  // The refresh thread would only add noise to the measurement.
  t_StopWindowAutoUpdate();
  t_Window& w = t_Windows[0];
  w.Visible = true;
  uint8_t* video = t_memory.load();
  for (Int a = w.MemoryStart; a <= w.MemoryEnd; ++a) video[a] = static_cast<uint8_t>(a * 2654435761u >> 13);
  prepared = depth;
}

void BM_t_WindowImage(benchmark::State& state) {
  prepare(state.range(0));
  for (auto _ : state) {
    auto image = t_WindowImage(0);
    benchmark::DoNotOptimize(image->Pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_t_WindowImage)->ArgName("depth")->Arg(24)->Arg(32)->Arg(8)->Arg(16)->Arg(4)->Arg(1)->Unit(
    benchmark::kMicrosecond);

// t_WindowImage's order into a picture kept between calls: set beside
// BM_t_WindowImage, what making the 4 MB array each time costs.
void BM_t_WindowImageInto_AlphaFirst(benchmark::State& state) {
  prepare(state.range(0));
  t_Image image;
  for (auto _ : state) {
    t_WindowImageInto(0, image);
    benchmark::DoNotOptimize(image.Pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_t_WindowImageInto_AlphaFirst)->ArgName("depth")->Arg(24)->Unit(benchmark::kMicrosecond);

// What the Qt views do: native words into a picture kept between redraws.
void BM_t_ViewImageInto_Native32(benchmark::State& state) {
  prepare(state.range(0));
  t_Image image;
  for (auto _ : state) {
    t_ViewImageInto(0, image, t_PixelOrder::Native32);
    benchmark::DoNotOptimize(image.Pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_t_ViewImageInto_Native32)->ArgName("depth")->Arg(24)->Unit(benchmark::kMicrosecond);

// The peer: the same number of output bytes copied.
void BM_memcpy_SameBytes(benchmark::State& state) {
  std::vector<uint8_t> from(kOutputBytes, 0x5A), to(kOutputBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kOutputBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}
BENCHMARK(BM_memcpy_SameBytes)->Unit(benchmark::kMicrosecond);

void printRatios(const BenchTimes& times) {
  const auto peer = times.find("BM_memcpy_SameBytes");
  if (peer == times.end() || peer->second <= 0) return;
  std::printf("\nTime per picture relative to memcpy of %zu bytes:\n", kOutputBytes);
  for (const auto& [name, time] : times)
    if (name != peer->first) std::printf("  %-45s %5.2fx\n", name.c_str(), time / peer->second);
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksWithPeers(argc, argv, printRatios); }
