// The benchmarks of the cells, the Line and the sleep, followed by a summary
// that sets each figure against its goal.
//
//   fila_bench [--smoke] [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench.hpp"

namespace bench {

Percentiles percentiles(std::vector<double> samples) {
  Percentiles result;
  if (samples.empty()) {
    return result;
  }
  std::sort(samples.begin(), samples.end());
  const auto rank = [&samples](double fraction) {
    const auto count = static_cast<double>(samples.size());
    const auto index = static_cast<std::size_t>(std::ceil(fraction * count)) - 1U;
    return samples[std::min(index, samples.size() - 1U)];
  };
  result.p50 = rank(0.50);
  result.p99 = rank(0.99);
  result.max = samples.back();
  return result;
}

namespace {

// The console report, and a record of every run for the summary that
// follows it.
class SummaryReporter final : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) {
        failed_ = true;
      } else {
        runs_.push_back(run);
      }
    }
  }

  bool failed() const { return failed_; }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary (medians over the repetitions where there are several)\n");
    summarizeCell();
    summarizeTakes();
    summarizeLine();
    summarizeSleep();
  }

 private:
  // The run of `name` (function name and arguments): its median when it was
  // repeated, else its only run.
  const Run* find(std::string_view name) const {
    const Run* single = nullptr;
    for (const Run& run : runs_) {
      std::string full = run.run_name.function_name;
      if (!run.run_name.args.empty()) {
        full += "/" + run.run_name.args;
      }
      if (full != name) {
        continue;
      }
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        return &run;
      }
      if (run.run_type == Run::RT_Iteration) {
        single = &run;
      }
    }
    return single;
  }

  std::vector<const Run*> withPrefix(std::string_view prefix) const {
    std::vector<const Run*> found;
    for (const Run& run : runs_) {
      if (run.run_type == Run::RT_Iteration && run.repetition_index <= 0 &&
          std::string_view(run.run_name.function_name).starts_with(prefix)) {
        found.push_back(&run);
      }
    }
    return found;
  }

  static double nanoseconds(const Run& run) {
    return run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
           benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  static double counter(const Run& run, const std::string& name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
  }

  static const char* verdict(bool met) { return met ? "met" : "MISSED"; }

  void summarizeCell() const {
    const Run* read = find("cell/read_alone");
    const Run* pair = find("cell/mutex_lock_unlock");
    const Run* add = find("cell/atomic_fetch_add");
    if (read == nullptr || pair == nullptr || add == nullptr) {
      return;
    }
    const double ratio = nanoseconds(*read) / nanoseconds(*pair);
    std::printf(
        "  SharedCell<int32_t> read alone: %.2f ns; mutex lock+unlock: %.2f ns; "
        "fetch_add: %.2f ns\n"
        "    read / mutex pair = %.2f (goal <= 1.5: %s); read / fetch_add = %.2f\n",
        nanoseconds(*read), nanoseconds(*pair), nanoseconds(*add), ratio, verdict(ratio <= 1.5),
        nanoseconds(*read) / nanoseconds(*add));
  }

  void summarizeTakes() const {
    const std::pair<const char*, const char*> kinds[] = {
        {"cell/take_while_loopInf_reads", "take while loopInf reads"},
        {"experiment/take_while_reads_of_spinning_cell", "the same, spinning cell"},
    };
    for (const auto& [prefix, label] : kinds) {
      for (const Run* run : withPrefix(prefix)) {
        const double p99 = counter(*run, "p99_us");
        const double max = counter(*run, "max_us");
        std::printf(
            "  %s (%s): %.0f takes, wait p50 %.2f us, p99 %.2f us, max %.1f us, %.0f over 1 ms "
            "(goal p99 < 50 us: %s; max < 1000 us: %s)\n",
            label, run->run_name.args.c_str(), counter(*run, "takes"), counter(*run, "p50_us"), p99,
            max, counter(*run, "over_1ms"), verdict(p99 < 50.0), verdict(max < 1000.0));
      }
    }
    for (const Run* run : withPrefix("cell/clock_gaps_without_cell")) {
      std::printf("  clock gaps on a thread alone (%s): longest %.1f us, %.0f over 100 us\n",
                  run->run_name.args.c_str(), counter(*run, "max_us"), counter(*run, "over_100us"));
    }
  }

  // The time at each length, and for the operations that walk the chain
  // the time per client, which stays flat when the time is linear.
  void summarizeLine() const {
    for (const char* operation : {"line/addFila", "line/removeFila", "line/comprimento"}) {
      const bool walks = std::string_view(operation) != "line/removeFila";
      std::string times;
      std::string perClient;
      for (const long length : {1L, 10L, 100L, 1000L, 10000L}) {
        const Run* run = find(std::string(operation) + "/" + std::to_string(length));
        if (run == nullptr) {
          continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, " %ld:%.1f", length, nanoseconds(*run));
        times += text;
        std::snprintf(text, sizeof text, " %ld:%.2f", length,
                      nanoseconds(*run) / static_cast<double>(length));
        perClient += text;
      }
      if (times.empty()) {
        continue;
      }
      std::printf("  %s ns at length%s\n", operation, times.c_str());
      if (walks) {
        std::printf("    ns per client%s\n", perClient.c_str());
      }
    }
  }

  void summarizeSleep() const {
    for (const Run* run : withPrefix("sleep/overshoot")) {
      const double median = counter(*run, "p50_us");
      std::printf(
          "  sleepForMicroseconds overshoot (%s): %.0f sleeps, median %.1f us, p99 %.1f us, "
          "max %.1f us (goal median < 1000 us: %s)\n",
          run->run_name.args.c_str(), counter(*run, "sleeps"), median, counter(*run, "p99_us"),
          counter(*run, "max_us"), verdict(median < 1000.0));
    }
  }

  std::vector<Run> runs_;
  bool failed_ = false;
};

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  bool smoke = false;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--smoke") {
      smoke = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return 1;
  }
  bench::registerCellBenchmarks(smoke);
  bench::registerLineBenchmarks(smoke);
  bench::registerSleepBenchmarks(smoke);
  bench::SummaryReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return ran > 0 && !reporter.failed() ? 0 : 1;
}
