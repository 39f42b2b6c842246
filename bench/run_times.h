// The console reporter every benchmark here uses: it prints Google
// Benchmark's table and keeps each benchmark's per-iteration times, from
// which the program prints its own table of ratios after the runs.
#ifndef FRAMESIG_BENCH_RUN_TIMES_H
#define FRAMESIG_BENCH_RUN_TIMES_H

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace framesig_bench {

class RunTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
        continue;
      }
      seconds_[run.benchmark_name()].push_back(run.real_accumulated_time /
                                               static_cast<double>(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Seconds per iteration of the fastest repetition, or a negative value
  // when the benchmark did not run.
  double Fastest(const std::string &name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1.0
                                   : *std::min_element(found->second.begin(), found->second.end());
  }

  // Seconds per iteration, the median of the repetitions; negative when the
  // benchmark did not run.
  double Median(const std::string &name) const {
    const auto found = seconds_.find(name);
    if (found == seconds_.end()) {
      return -1.0;
    }
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> seconds_;
};

// Runs the registered benchmarks with Google Benchmark's options from the
// command line, then prints the program's own table; returns main's status.
inline int RunAndPrint(int argc, char **argv, void (*printTable)(const RunTimes &)) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RunTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  printTable(times);
  benchmark::Shutdown();
  return 0;
}

}  // namespace framesig_bench

#endif  // FRAMESIG_BENCH_RUN_TIMES_H
