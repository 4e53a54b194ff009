#pragma once

#include <vector>

namespace bench {

// Smoke mode registers every benchmark with the least work that still runs
// its whole path, so that a build can check that they all run.
void registerCellBenchmarks(bool smoke);
void registerLineBenchmarks(bool smoke);
void registerSleepBenchmarks(bool smoke);

struct Percentiles {
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};

// Nearest-rank percentiles of `samples`; all zero when there are none.
Percentiles percentiles(std::vector<double> samples);

}  // namespace bench
