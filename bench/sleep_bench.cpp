// How far past its deadline the real sleep wakes, at the cashier's
// 1,000,000 us. A hundred one-second sleeps one after the other would take
// a hundred seconds, so they run on several threads at once, each thread
// started a little after the one before so that their wake-ups are spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench.hpp"
#include "platform/thread.hpp"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

void overshoot(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  const auto sleepsEach = static_cast<std::size_t>(state.range(1));
  const std::int64_t microseconds = state.range(2);
  const std::int64_t stagger = microseconds / static_cast<std::int64_t>(threads);
  std::vector<std::vector<double>> overshoots(threads);
  for (auto _ : state) {
    std::vector<std::thread> sleepers;
    sleepers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      sleepers.emplace_back([&, t] {
        std::this_thread::sleep_for(
            std::chrono::microseconds(stagger * static_cast<std::int64_t>(t)));
        for (std::size_t i = 0; i < sleepsEach; ++i) {
          const Clock::time_point before = Clock::now();
          platform::thread::sleepForMicroseconds(microseconds);
          const Clock::time_point after = Clock::now();
          overshoots[t].push_back(
              std::chrono::duration<double, std::micro>(after - before).count() -
              static_cast<double>(microseconds));
        }
      });
    }
    for (std::thread& sleeper : sleepers) {
      sleeper.join();
    }
  }
  std::vector<double> all;
  for (const std::vector<double>& some : overshoots) {
    all.insert(all.end(), some.begin(), some.end());
  }
  const double earliest = all.empty() ? 0.0 : *std::min_element(all.begin(), all.end());
  const Percentiles late = percentiles(all);
  state.counters["sleeps"] = static_cast<double>(all.size());
  state.counters["p50_us"] = late.p50;
  state.counters["p99_us"] = late.p99;
  state.counters["max_us"] = late.max;
  // Below zero would be a sleep that ended early.
  state.counters["min_us"] = earliest;
}

}  // namespace

void registerSleepBenchmarks(bool smoke) {
  const std::int64_t threads = smoke ? 2 : 10;
  const std::int64_t sleepsEach = smoke ? 1 : 10;
  benchmark::RegisterBenchmark("sleep/overshoot", overshoot)
      ->ArgNames({"threads", "sleeps_each", "us"})
      ->Args({threads, sleepsEach, 1'000'000})
      ->Iterations(1)
      ->Repetitions(1)
      ->UseRealTime()
      ->Unit(benchmark::kSecond);
}

}  // namespace bench
