// The cost of the cell that the main thread reads back to back, and the wait
// that those reads impose on a cashier that takes the same cell.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench.hpp"
#include "platform/shared_cell.hpp"
#include "sim/celulas.hpp"
#include "sim/espera.hpp"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

void readAlone(benchmark::State& state) {
  platform::SharedCell<std::int32_t> cell(7);
  for (auto _ : state) {
    benchmark::DoNotOptimize(cell.read());
  }
}

// What a read would cost if the cell were a plain mutex around the value.
void mutexLockUnlock(benchmark::State& state) {
  std::mutex mutex;
  for (auto _ : state) {
    mutex.lock();
    benchmark::ClobberMemory();
    mutex.unlock();
  }
}

// The floor: one locked read-modify-write of one word.
void atomicFetchAdd(benchmark::State& state) {
  std::atomic<std::int32_t> counter{0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(counter.fetch_add(1));
  }
}

double countAbove(const std::vector<double>& samples, double limit) {
  return static_cast<double>(
      std::count_if(samples.begin(), samples.end(), [limit](double x) { return x > limit; }));
}

void reportWaits(benchmark::State& state, const std::vector<double>& waits) {
  const Percentiles wait = percentiles(waits);
  state.counters["takes"] = static_cast<double>(waits.size());
  state.counters["p50_us"] = wait.p50;
  state.counters["p99_us"] = wait.p99;
  state.counters["max_us"] = wait.max;
  state.counters["over_100us"] = countAbove(waits, 100.0);
  state.counters["over_1ms"] = countAbove(waits, 1000.0);
}

// A taker against a reader of the same cell on its own thread, which reads
// back to back until the count reaches 1. The taker times each take with
// the steady clock, puts the value straight back, optionally spins for
// `gap_us` before its next take (a cashier takes the cell far less often
// than the main thread reads it, so that the reader is back in its loop and
// not itself waking from a hand-off), and in the end puts 1 to let the
// reader return.
template <typename Cell, typename Reader>
void takeWhileReading(benchmark::State& state, Reader readUntilOne) {
  const auto takes = static_cast<std::size_t>(state.range(0));
  const auto gap = std::chrono::microseconds(state.range(1));
  std::vector<double> waits;
  waits.reserve(takes);
  for (auto _ : state) {
    Cell cell(0);
    std::thread reader([&cell, &readUntilOne] { readUntilOne(cell); });
    // Long enough for the reader to be in its loop before the first take.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (std::size_t i = 0; i < takes; ++i) {
      const Clock::time_point before = Clock::now();
      const std::int32_t contagem = cell.take();
      const Clock::time_point after = Clock::now();
      cell.put(contagem);
      waits.push_back(std::chrono::duration<double, std::micro>(after - before).count());
      const Clock::time_point resume = Clock::now() + gap;
      while (Clock::now() < resume) {
      }
    }
    cell.take();
    cell.put(1);
    reader.join();
  }
  reportWaits(state, waits);
}

// The cashier against loopInf itself.
void takeWhileLoopInfReads(benchmark::State& state) {
  takeWhileReading<sim::CelulaAtendidos>(
      state, [](sim::CelulaAtendidos& cell) { sim::loopInf(cell, "1"); });
}

// The same span of time with no cell at all: the longest gaps between two
// readings of the clock on a thread that does nothing else. A wait of the
// taker can be no shorter than a gap that the platform imposes on whichever
// thread holds the cell, so this is the floor for the longest take.
void clockGaps(benchmark::State& state) {
  const auto span = std::chrono::milliseconds(state.range(0));
  std::vector<double> gaps;
  for (auto _ : state) {
    const Clock::time_point end = Clock::now() + span;
    Clock::time_point last = Clock::now();
    while (last < end) {
      const Clock::time_point now = Clock::now();
      const double gap = std::chrono::duration<double, std::micro>(now - last).count();
      // Only the gaps that matter, so that memory stays small.
      if (gap > 1.0) {
        gaps.push_back(gap);
      }
      last = now;
    }
  }
  state.counters["gaps_over_1us"] = static_cast<double>(gaps.size());
  state.counters["over_100us"] = countAbove(gaps, 100.0);
  state.counters["over_1ms"] = countAbove(gaps, 1000.0);
  state.counters["max_us"] = percentiles(gaps).max;
}

// The kernel's part of a hand-off to a parked taker, with no cell: one
// thread parks on a condition variable, the other notifies it every
// `gap_us` and it times the span from the notify to its own wake-up.
void condvarWake(benchmark::State& state) {
  const auto rounds = static_cast<std::size_t>(state.range(0));
  const auto gap = std::chrono::microseconds(state.range(1));
  std::vector<double> wakes;
  wakes.reserve(rounds);
  for (auto _ : state) {
    std::mutex mutex;
    std::condition_variable woken;
    bool ready = false;
    bool stop = false;
    Clock::time_point notified;
    std::atomic<std::size_t> seen{0};
    std::thread waiter([&] {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        woken.wait(lock, [&] { return ready || stop; });
        if (stop) {
          return;
        }
        wakes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - notified).count());
        ready = false;
        seen.fetch_add(1, std::memory_order_release);
      }
    });
    for (std::size_t i = 0; i < rounds; ++i) {
      const Clock::time_point resume = Clock::now() + gap;
      while (Clock::now() < resume) {
      }
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        notified = Clock::now();
        woken.notify_one();
      }
      while (seen.load(std::memory_order_acquire) != i + 1) {
      }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stop = true;
      woken.notify_one();
    }
    waiter.join();
  }
  reportWaits(state, wakes);
}

}  // namespace

void registerCellBenchmarks(bool smoke) {
  const int repetitions = smoke ? 1 : 5;
  const double minTime = smoke ? 0.001 : 0.2;
  benchmark::RegisterBenchmark("cell/read_alone", readAlone)
      ->Repetitions(repetitions)
      ->MinTime(minTime);
  benchmark::RegisterBenchmark("cell/mutex_lock_unlock", mutexLockUnlock)
      ->Repetitions(repetitions)
      ->MinTime(minTime);
  benchmark::RegisterBenchmark("cell/atomic_fetch_add", atomicFetchAdd)
      ->Repetitions(repetitions)
      ->MinTime(minTime);
  const std::int64_t takes = smoke ? 1'000 : 100'000;
  // Each a single timed pass; the repetitions show how much the tail moves
  // from one pass to the next on a shared machine.
  const int passes = smoke ? 1 : 3;
  benchmark::RegisterBenchmark("cell/take_while_loopInf_reads", takeWhileLoopInfReads)
      ->ArgNames({"takes", "gap_us"})
      ->Args({takes, 0})
      ->Args({takes, 20})
      ->Iterations(1)
      ->Repetitions(passes)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cell/condvar_wake_without_cell", condvarWake)
      ->ArgNames({"wakes", "gap_us"})
      ->Args({takes, 20})
      ->Iterations(1)
      ->Repetitions(passes)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cell/clock_gaps_without_cell", clockGaps)
      ->ArgNames({"ms"})
      ->Arg(smoke ? 10 : 1000)
      ->Iterations(1)
      ->Repetitions(passes)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace bench
