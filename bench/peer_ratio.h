#pragma once
// Runs a program's benchmarks and keeps each one's time per iteration (the
// median, or else the mean, when runs are repeated), so that a benchmark can
// be set beside its peer from the same run at the end.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using BenchTimes = std::map<std::string, double>;

class PeerRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.run_name.str();
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median" && run.aggregate_name != "mean") continue;
      const int rank = !aggregate ? 0 : run.aggregate_name == "mean" ? 1 : 2;
      if (rank < ranks_[name]) continue;
      ranks_[name] = rank;
      times_[name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const BenchTimes& times() const { return times_; }

 private:
  BenchTimes times_;
  std::map<std::string, int> ranks_;
};

// The time of a benchmark function in a run; run names carry the settings
// after the function's name. 0 when it did not run.
inline double benchTime(const BenchTimes& times, const std::string& function) {
  for (const auto& [name, time] : times)
    if (name.rfind(function + "/", 0) == 0) return time;
  return 0.0;
}

// The benchmark program's main: runs everything, then hands the times over.
inline int runBenchmarksWithPeers(int argc, char** argv, const std::function<void(const BenchTimes&)>& report) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PeerRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  report(reporter.times());
  benchmark::Shutdown();
  return 0;
}
