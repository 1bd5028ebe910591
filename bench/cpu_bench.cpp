// The processor core's speed on a compiled C program (bench/fixtures/cpu:
// a sieve and a CRC-32, over 10^8 instructions), on the memory manager's bus
// as the monitor runs programs and on a flat RAM, beside the same compiled
// loop run by qemu-m68k -cpu m68000 as a Linux program. qemu's figure counts
// the instructions the core ran for the same loop, the code being the same;
// its start-up, measured with a count of 0, is taken off. Every time is CPU
// time (the thread's for the core, the child process's for qemu), so that a
// busy machine weighs on neither side.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_start.h"
#include "bench/peer_ratio.h"
#include "cpu/core.h"
#include "memory/mmu.h"
#include "monitor/program.h"

namespace {

constexpr uint32_t kLoadAt = 0x1000;
// About 1.7 * 10^5 instructions a round: 600 rounds pass 10^8.
constexpr uint32_t kRounds = 600;

const std::string kFixtures = QUORVEL_FIXTURE_DIR "/cpu/";

struct Program {
  std::vector<uint8_t> image;
  uint32_t iterationsAt = 0;
};

const Program& program() {
  static const Program p = [] {
    Program made;
    std::ifstream in(kFixtures + "work_core.bin", std::ios::binary);
    made.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream at(kFixtures + "work_core.iterations");
    std::string hex;
    at >> hex;
    made.iterationsAt = hex.empty() ? 0 : static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    return made;
  }();
  return p;
}

// Writes the image with the round count at `at`, through put(address, byte).
template <class Put>
void load(Put put) {
  const Program& p = program();
  for (size_t i = 0; i < p.image.size(); ++i) put(kLoadAt + static_cast<uint32_t>(i), p.image[i]);
  for (uint32_t i = 0; i < 4; ++i) put(p.iterationsAt + i, static_cast<uint8_t>(kRounds >> (24 - 8 * i)));
}

struct Outcome {
  uint64_t instructions = 0;
  uint32_t result = 0;
  bool stopped = false;
};

// Runs the program from its entry to its STOP in slices, as the monitor does.
Outcome runToStop(cpu_Core& core) {
  core.PC = kLoadAt;
  core.Stopped = false;
  cpu_SetSR(core, 0x2700);
  Outcome o;
  for (;;) {
    const cpu_RunResult r = cpu_Run(core, 1u << 20);
    o.instructions += r.Executed;
    if (r.Reason != cpu_StopReason::Count) {
      o.stopped = r.Reason == cpu_StopReason::Stopped;
      break;
    }
  }
  o.result = core.R[0];
  return o;
}

cpu_Core& mmuCore() {
  static cpu_Core core = [] {
    benchStartUp();
    cpu_MonitorPrepareMemory();
    load([](uint32_t a, uint8_t b) { mmu_SetByte(a, b, 1); });
    cpu_Core c;
    cpu_UseMmuBus(c);
    return c;
  }();
  return core;
}

cpu_Core& flatCore() {
  static std::vector<uint8_t> ram(0x100000, 0);
  static cpu_Core core = [] {
    load([](uint32_t a, uint8_t b) { ram[a] = b; });
    cpu_Core c;
    cpu_UseFlatBus(c, ram.data(), static_cast<uint32_t>(ram.size()));
    return c;
  }();
  return core;
}

// The loop's instruction count and result, from the core on the flat RAM.
const Outcome& reference() {
  static const Outcome o = runToStop(flatCore());
  return o;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void runCore(benchmark::State& state, cpu_Core& core) {
  Outcome o;
  double total = 0;
  for (auto _ : state) {
    const double start = threadSeconds();
    o = runToStop(core);
    const double took = threadSeconds() - start;
    state.SetIterationTime(took);
    total += took;
  }
  if (!o.stopped || o.instructions != reference().instructions || o.result != reference().result) {
    state.SkipWithError("the program did not end as on the flat RAM");
    return;
  }
  state.counters["instructions"] = static_cast<double>(o.instructions);
  state.counters["MIPS"] = static_cast<double>(o.instructions) * static_cast<double>(state.iterations()) / total / 1e6;
}

void BM_Core_MemoryManager(benchmark::State& state) { runCore(state, mmuCore()); }
void BM_Core_FlatRam(benchmark::State& state) { runCore(state, flatCore()); }

// qemu-m68k on the Linux build of the loop: answers its exit status, or -1,
// and its CPU time in seconds.
int runQemu(uint32_t rounds, double& seconds) {
  const std::string elf = kFixtures + "work_linux.elf";
  const std::string count = std::to_string(rounds);
  const pid_t child = fork();
  if (child == 0) {
    execlp("qemu-m68k", "qemu-m68k", "-cpu", "m68000", elf.c_str(), count.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 127)
    return -1;
  const auto toSeconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  seconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  return WEXITSTATUS(status);
}

void runQemuEach(benchmark::State& state, uint32_t rounds) {
  int status = 0;
  double total = 0;
  for (auto _ : state) {
    double seconds = 0;
    status = runQemu(rounds, seconds);
    state.SetIterationTime(seconds);
    total += seconds;
    if (status < 0) {
      state.SkipWithError("qemu-m68k did not run");
      return;
    }
  }
  if (rounds && status != static_cast<int>(reference().result & 0xFF)) {
    state.SkipWithError("qemu-m68k's result differs from the core's");
    return;
  }
  if (rounds && total > 0)
    state.counters["MIPS"] =
        static_cast<double>(reference().instructions) * static_cast<double>(state.iterations()) / total / 1e6;
}

void BM_Qemu(benchmark::State& state) { runQemuEach(state, kRounds); }
void BM_QemuStartUp(benchmark::State& state) { runQemuEach(state, 0); }

BENCHMARK(BM_Core_MemoryManager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Core_FlatRam)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_Qemu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(3);
BENCHMARK(BM_QemuStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void printRates(const BenchTimes& times) {
  const auto timeOf = [&times](const std::string& function) { return benchTime(times, function); };
  // Times are per iteration, in milliseconds.
  const double n = static_cast<double>(reference().instructions);
  const double mmu = timeOf("BM_Core_MemoryManager"), flat = timeOf("BM_Core_FlatRam");
  const double qemu = timeOf("BM_Qemu"), start = timeOf("BM_QemuStartUp");
  if (mmu <= 0 || flat <= 0 || qemu <= 0) return;
  const auto mips = [n](double ms) { return n / (ms * 1e3); };
  std::printf("\n%.0f instructions of the same loop (medians of CPU time):\n", n);
  std::printf("  core, memory manager's bus  %8.1f MIPS\n", mips(mmu));
  std::printf("  core, flat RAM              %8.1f MIPS\n", mips(flat));
  std::printf("  qemu-m68k, whole process    %8.1f MIPS\n", mips(qemu));
  if (qemu > start) std::printf("  qemu-m68k, start-up off     %8.1f MIPS\n", mips(qemu - start));
  std::printf("  core (memory manager) / qemu: %.3f (whole process)", qemu / mmu);
  if (qemu > start) std::printf(", %.3f (start-up off)", (qemu - start) / mmu);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  return runBenchmarksWithPeers(count, args.data(), printRates);
}
