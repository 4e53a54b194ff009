// The three operations on the Line at lengths from 1 to 10,000: addFila and
// comprimento walk the whole chain, removeFila touches only its front.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench.hpp"
#include "sim/fila.hpp"

namespace bench {

namespace {

constexpr std::int32_t kLongest = 10'000;

// A Line of `length` clients. Shorter Lines are the tail of the longest
// one, so that it is built once: each addFila copies the whole chain.
sim::Fila lineOf(std::int64_t length) {
  static const sim::Fila longest = [] {
    sim::Fila fila;
    for (std::int32_t numero = 1; numero <= kLongest; ++numero) {
      fila = sim::addFila(fila, numero);
    }
    return fila;
  }();
  sim::Fila fila = longest;
  for (std::int64_t left = kLongest; left > length; --left) {
    fila = sim::removeFila(fila);
  }
  return fila;
}

// The new Line is let go of in each iteration, as the arrival thread lets go
// of the Line it replaced: the time counts the copy and its release.
void addFila(benchmark::State& state) {
  const sim::Fila fila = lineOf(state.range(0));
  for (auto _ : state) {
    sim::Fila maior = sim::addFila(fila, 0);
    benchmark::DoNotOptimize(maior);
  }
  state.SetComplexityN(state.range(0));
}

void removeFila(benchmark::State& state) {
  const sim::Fila fila = lineOf(state.range(0));
  for (auto _ : state) {
    sim::Fila menor = sim::removeFila(fila);
    benchmark::DoNotOptimize(menor);
  }
  state.SetComplexityN(state.range(0));
}

void comprimento(benchmark::State& state) {
  const sim::Fila fila = lineOf(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sim::comprimento(fila));
  }
  state.SetComplexityN(state.range(0));
}

}  // namespace

void registerLineBenchmarks(bool smoke) {
  const int repetitions = smoke ? 1 : 5;
  const double minTime = smoke ? 0.001 : 0.1;
  // The fit against the expected order; its RMS says how well it holds.
  const auto configure = [&](benchmark::internal::Benchmark* benchmark, benchmark::BigO order) {
    benchmark->RangeMultiplier(10)
        ->Range(1, kLongest)
        ->Complexity(order)
        ->Repetitions(repetitions)
        ->MinTime(minTime);
  };
  configure(benchmark::RegisterBenchmark("line/addFila", addFila), benchmark::oN);
  configure(benchmark::RegisterBenchmark("line/removeFila", removeFila), benchmark::o1);
  configure(benchmark::RegisterBenchmark("line/comprimento", comprimento), benchmark::oN);
}

}  // namespace bench
