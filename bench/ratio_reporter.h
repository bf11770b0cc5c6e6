// A console reporter that also prints, after the run, the ratio of each
// benchmark's time to its baseline measured in the same run.
//
// Use: ZVXPP_BENCHMARK_MAIN({{"BM_Subject/arg", "BM_Baseline/arg"}, ...})
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zvxpp::bench {

// Prints the usual console report, keeps one real time per run name as runs arrive, and prints the
// subject/baseline ratios at the end, so each pair must name runs exactly as the console shows
// them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Aggregates other than the median are not kept.
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        // The time is in the run's own display unit, so a pair whose two runs use different units
        // gives a ratio off by that unit factor.
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios (subject time / baseline time, same run):\n");
    for (const auto& [subject, baseline] : pairs_) {
      auto s = times_.find(subject);
      auto b = times_.find(baseline);
      // A pair is skipped when either run is absent, for instance filtered out, or the baseline is
      // not above zero, which also keeps the division defined.
      if (s == times_.end() || b == times_.end() || b->second <= 0) continue;
      std::printf("  %-50s / %-40s = %.3f\n", subject.c_str(), baseline.c_str(), s->second / b->second);
    }
  }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::map<std::string, double> times_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace zvxpp::bench
