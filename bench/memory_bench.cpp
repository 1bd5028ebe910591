// Memory access and the hex dump.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_start.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"

namespace {

void prepare() {
  // The static initializer runs once per process, so the 2 MiB fill is paid only before the first
  // benchmark that calls prepare().
  static const bool ready = [] {
    benchStartUp();
    cpu_MonitorPrepareMemory();
    // Something other than fresh 0xFF, with control characters among it.
    for (Int a = 0; a < 0x200000; ++a) mmu_SetByte(a, static_cast<uint8_t>(a * 7), 1);
    return true;
  }();
  (void)ready;
}

void BM_mmu_GetByte(benchmark::State& state) {
  prepare();
  Int address = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mmu_GetByte(address, 1));
    // The mask wraps the address at 1 MiB, keeping every read inside the filled range.
    address = (address + 1) & 0xFFFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mmu_GetByte);

void BM_mmu_GetWord(benchmark::State& state) {
  prepare();
  Int address = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mmu_GetWord(address, 1));
    // Steps of 2 from 0 keep every word address even.
    address = (address + 2) & 0xFFFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mmu_GetWord);

void BM_cpu_MonitorDump_1MiB(benchmark::State& state) {
  prepare();
  constexpr Int kBytes = 1 << 20;
  for (auto _ : state) {
    // The range 0x1000 to 0x100FFF is inclusive, so exactly kBytes are dumped, matching
    // SetBytesProcessed.
    Bytes dump = cpu_MonitorDump(0x1000, 0x1000 + kBytes - 1, 6);
    benchmark::DoNotOptimize(dump.data());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_cpu_MonitorDump_1MiB)->Unit(benchmark::kMillisecond);

void BM_cpu_Monitor_Dump64KiB(benchmark::State& state) {
  prepare();
  // The monitor parses this command line on each iteration. The range spans 0x10000 bytes, the
  // figure passed to SetBytesProcessed.
  const std::string text = "10000.1ffff";
  const Bytes line(text.begin(), text.end());
  for (auto _ : state) {
    cpu_Monitor(line);
    benchmark::DoNotOptimize(cpu_MonitorOutput.data());
  }
  state.SetBytesProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_cpu_Monitor_Dump64KiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
