// Whole processes, start-up included, beside their peers in the same run:
// `quorvel --batch` dumping 16 MiB beside xxd on the same bytes, a script of
// 65,536 store lines beside `xxd -r -p` on the same hex digits, and the
// script "q" alone. Each iteration is one process; its peak resident size is
// reported as the counter peak_MB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/peer_ratio.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kDumpBytes = 16 * 1024 * 1024;
constexpr int kStoreLines = 65536;

struct Files {
  fs::path dir, dumpScript, dumpBytes, storeScript, storeDigits, quitScript;
};

// The inputs, made once in a folder of their own.
const Files& files() {
  static const Files made = [] {
    Files f;
    f.dir = fs::temp_directory_path() / ("quorvel-process-bench-" + std::to_string(getpid()));
    fs::create_directories(f.dir);
    f.dumpScript = f.dir / "dump.txt";
    f.dumpBytes = f.dir / "dump.bin";
    f.storeScript = f.dir / "store.txt";
    f.storeDigits = f.dir / "store.hex";
    f.quitScript = f.dir / "q.txt";
    std::ofstream(f.dumpScript) << "0.ffffff\n";
    std::ofstream(f.quitScript) << "q\n";
    // Main memory of a fresh start reads FF throughout.
    std::ofstream(f.dumpBytes, std::ios::binary) << std::string(kDumpBytes, '\xFF');
    std::ofstream script(f.storeScript), digits(f.storeDigits);
    std::mt19937 random(68000);
    char text[8];
    for (int line = 0; line < kStoreLines; ++line) {
      std::snprintf(text, sizeof text, "%X", 0x10000 + line * 16);
      script << text << ':';
      for (int i = 0; i < 16; ++i) {
        std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(random() & 0xFF));
        script << (i ? " " : "") << text;
        digits << text;
      }
      script << '\n';
      digits << '\n';
    }
    return f;
  }();
  return made;
}

// Runs argv with standard input from input and standard output and error to
// /dev/null; answers the peak resident size in MB, or -1 when it failed.
double runProcess(const std::vector<std::string>& argv, const fs::path& input) {
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void runEach(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& input) {
  double peak = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double mb = runProcess(argv, input);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (mb < 0) {
      state.SkipWithError((argv[0] + " failed").c_str());
      return;
    }
    state.SetIterationTime(took);
    peak = std::max(peak, mb);
  }
  state.counters["peak_MB"] = peak;
}

const std::vector<std::string> kBatch = {QUORVEL_PROGRAM, "--batch"};

void BM_Quorvel_Dump16MiB(benchmark::State& state) { runEach(state, kBatch, files().dumpScript); }
void BM_xxd_Dump16MiB(benchmark::State& state) { runEach(state, {"xxd"}, files().dumpBytes); }
void BM_Quorvel_Store65536Lines(benchmark::State& state) { runEach(state, kBatch, files().storeScript); }
void BM_xxd_RevertSameDigits(benchmark::State& state) { runEach(state, {"xxd", "-r", "-p"}, files().storeDigits); }
void BM_Quorvel_Quit(benchmark::State& state) { runEach(state, kBatch, files().quitScript); }

BENCHMARK(BM_Quorvel_Dump16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_xxd_Dump16MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Quorvel_Store65536Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_xxd_RevertSameDigits)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_Quorvel_Quit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

void printRatios(const BenchTimes& times) {
  const auto timeOf = [&times](const std::string& function) { return benchTime(times, function); };
  const auto ratio = [&](const char* ours, const char* peer, const char* what) {
    const double a = timeOf(ours), b = timeOf(peer);
    if (a > 0 && b > 0) std::printf("  %-40s %6.2fx\n", what, a / b);
  };
  std::printf("\nWhole process relative to its peer (medians):\n");
  ratio("BM_Quorvel_Dump16MiB", "BM_xxd_Dump16MiB", "16 MiB dump / xxd");
  ratio("BM_Quorvel_Store65536Lines", "BM_xxd_RevertSameDigits", "65,536 store lines / xxd -r -p");
  std::error_code ignored;
  fs::remove_all(files().dir, ignored);
}

}  // namespace

// The repetitions of all benchmarks run interleaved, so that the machine's
// load falls on a program and its peer alike.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  return runBenchmarksWithPeers(count, args.data(), printRatios);
}
