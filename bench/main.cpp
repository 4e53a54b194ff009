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

// The vector is taken by value because it is sorted here; the caller's samples keep their order.
Percentiles percentiles(std::vector<double> samples) {
  Percentiles result;
  if (samples.empty()) {
    return result;
  }
  std::sort(samples.begin(), samples.end());
  const auto rank = [&samples](double fraction) {
    const auto count = static_cast<double>(samples.size());
    // The nearest rank is the ceiling of fraction times count, counted from 1, hence the
    // subtraction. Ten samples give index 4 for 0.50 and index 9 for 0.99, the largest. The
    // fraction must be above zero, since rank 0 would wrap around in the unsigned subtraction.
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
  // OO_Tabular prints the counters as columns of the console table.
  explicit SummaryReporter(bool smoke) : ConsoleReporter(OO_Tabular), smoke_(smoke) {}

  // The library passes the runs in batches as benchmarks finish: single repetitions and, where
  // there are several, their aggregates. Each is copied so that it is still there for the summary.
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) {
        // A run with an error stays out of the summary, but it turns the exit status of the
        // program to 1.
        failed_ = true;
      } else {
        runs_.push_back(run);
      }
    }
  }

  bool failed() const { return failed_; }

  // Called by the library after the last batch, so runs_ is complete and no longer grows while the
  // summaries hold pointers into it.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nSummary (medians over the repetitions where there are several)%s\n",
                smoke_ ? ", SMOKE RUN: too short to mean anything" : "");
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
      // Built from two parts of the name only, as in "line/addFila/10", so that suffixes for the
      // minimum time or the repetitions don't get in the way of the match.
      std::string full = run.run_name.function_name;
      if (!run.run_name.args.empty()) {
        full += "/" + run.run_name.args;
      }
      if (full != name) {
        continue;
      }
      // The median wins wherever it stands in the list. Other aggregates, such as the mean or the
      // complexity fit, match neither test and are passed over.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        return &run;
      }
      if (run.run_type == Run::RT_Iteration) {
        single = &run;
      }
    }
    return single;
  }

  // The runs of each benchmark whose name starts with `prefix`, all its
  // repetitions together, by full name (function name and arguments).
  std::map<std::string, std::vector<const Run*>> withPrefix(std::string_view prefix) const {
    std::map<std::string, std::vector<const Run*>> found;
    for (const Run& run : runs_) {
      if (run.run_type == Run::RT_Iteration &&
          std::string_view(run.run_name.function_name).starts_with(prefix)) {
        // The key is the argument text alone, such as "takes:100000/gap_us:20". A prefix should
        // therefore pick out one function, or runs with equal arguments would share a group.
        found[run.run_name.args].push_back(&run);
      }
    }
    return found;
  }

  // For an even count this is the lower of the two middle values: four values give index 1, as do
  // three.
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[(values.size() - 1U) / 2U];
  }

  // Across the repetitions of one benchmark: the median of a counter, its
  // largest value and its sum.
  struct Spread {
    double median = 0;
    double largest = 0;
    double sum = 0;
  };

  static Spread spread(const std::vector<const Run*>& repetitions, const std::string& name) {
    std::vector<double> values;
    Spread result;
    for (const Run* run : repetitions) {
      const double value = counter(*run, name);
      values.push_back(value);
      // The largest starts from 0, so it only means something for counters that don't go below
      // zero.
      result.largest = std::max(result.largest, value);
      result.sum += value;
    }
    result.median = median(values);
    return result;
  }

  // The adjusted time is per iteration in the run's own unit, so it is scaled to nanoseconds: 1.5
  // us becomes 1.5 * 1e9 / 1e6 * 1e3 = 1500 ns.
  static double nanoseconds(const Run& run) {
    return run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
           benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  // An absent counter reads as 0, which can't be told from a measured zero.
  static double counter(const Run& run, const std::string& name) {
    const auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
  }

  static const char* verdict(bool met) { return met ? "met" : "MISSED"; }

  void summarizeCell() const {
    const Run* read = find("cell/read_alone");
    const Run* pair = find("cell/mutex_lock_unlock");
    const Run* add = find("cell/atomic_fetch_add");
    // A filter on the command line can leave any of the three out, and the ratios need them all.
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

  // Waits: the medians over the repetitions, and the longest of all waits.
  void summarizeTakes() const {
    const std::pair<const char*, const char*> kinds[] = {
        {"cell/take_while_loopInf_reads", "take while loopInf reads"},
        {"cell/condvar_wake_without_cell", "wake-up from a condition variable, no cell"},
    };
    for (const auto& [prefix, label] : kinds) {
      for (const auto& [args, repetitions] : withPrefix(prefix)) {
        // Each pass has already worked out its own percentiles; these are spreads of those
        // figures, not percentiles of all waits pooled.
        const Spread p99 = spread(repetitions, "p99_us");
        const Spread max = spread(repetitions, "max_us");
        std::printf(
            "  %s (%s), %zu passes of %.0f:\n"
            "    p50 %.2f us, p99 %.2f us (largest %.2f), max %.1f us (longest %.1f), "
            "%.0f over 1 ms in all\n",
            label, args.c_str(), repetitions.size(), spread(repetitions, "takes").median,
            spread(repetitions, "p50_us").median, p99.median, p99.largest, max.median, max.largest,
            spread(repetitions, "over_1ms").sum);
        // Only the takes have goals. The p99 is judged by its median pass, the longest wait by the
        // worst one: p99s of 40, 45 and 70 us still meet the goal of 50.
        if (std::string_view(prefix).starts_with("cell/take")) {
          std::printf("    goal p99 < 50 us: %s; longest < 1000 us: %s\n",
                      verdict(p99.median < 50.0), verdict(max.largest < 1000.0));
        }
      }
    }
    for (const auto& [args, repetitions] : withPrefix("cell/clock_gaps_without_cell")) {
      std::printf("  clock gaps on a thread alone (%s): longest %.1f us, %.0f over 100 us\n",
                  args.c_str(), spread(repetitions, "max_us").largest,
                  spread(repetitions, "over_100us").sum);
    }
  }

  // The time at each length, and for the operations that walk the chain
  // the time per client, which stays flat when the time is linear.
  void summarizeLine() const {
    for (const char* operation : {"line/addFila", "line/removeFila", "line/comprimento"}) {
      const bool walks = std::string_view(operation) != "line/removeFila";
      std::string times;
      std::string perClient;
      // These are the lengths that the Line benchmarks register, 1 to 10,000 in steps of ten;
      // find() needs the exact number in the name.
      for (const long length : {1L, 10L, 100L, 1000L, 10000L}) {
        const Run* run = find(std::string(operation) + "/" + std::to_string(length));
        if (run == nullptr) {
          continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, " %ld:%.1f", length, nanoseconds(*run));
        times += text;
        // The buffer is used again here, after its first text was appended. At length 10,000 a
        // time of 20,000 ns shows as 2.00 per client.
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

  // The sleep is registered with one repetition, so the medians over repetitions here are simply
  // that pass's own figures.
  void summarizeSleep() const {
    for (const auto& [args, repetitions] : withPrefix("sleep/overshoot")) {
      const double p50 = spread(repetitions, "p50_us").median;
      std::printf(
          "  sleepForMicroseconds overshoot (%s): %.0f sleeps, median %.1f us, p99 %.1f us, "
          "max %.1f us, min %.1f us (goal median < 1000 us: %s)\n",
          args.c_str(), spread(repetitions, "sleeps").sum, p50,
          spread(repetitions, "p99_us").median, spread(repetitions, "max_us").largest,
          spread(repetitions, "min_us").median, verdict(p50 < 1000.0));
    }
  }

  bool smoke_;
  // find() and withPrefix() return pointers into this vector, so nothing may be added while they
  // are in use.
  std::vector<Run> runs_;
  bool failed_ = false;
};

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  bool smoke = false;
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    // Taken out before the library parses the rest, which would otherwise report it as
    // unrecognized. The program name stays first, where Initialize expects it.
    if (std::string_view(argv[i]) == "--smoke") {
      smoke = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(arguments.size());
  // Initialize removes the flags it knows and lowers the count, so what is left after the program
  // name is unknown.
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return 1;
  }
  bench::registerCellBenchmarks(smoke);
  bench::registerLineBenchmarks(smoke);
  bench::registerSleepBenchmarks(smoke);
  bench::SummaryReporter reporter(smoke);
  // Runs everything and calls the reporter, summary included, before it returns. The result is the
  // number of benchmarks that matched the filter; when none did, the exit status is 1.
  const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return ran > 0 && !reporter.failed() ? 0 : 1;
}
