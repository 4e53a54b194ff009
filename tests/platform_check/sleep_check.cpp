// No sleep of the platform layer may end before the time asked, whatever
// the granularity of the system's timer. A plain program rather than a
// GoogleTest one, so that it builds and runs for every target, the Windows
// cross build (run under an emulator) included.
//
// Only the lower bound is checked: how much longer a sleep takes depends on
// the load of the machine.

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "platform/thread.hpp"

namespace {

// Around the edges of a millisecond, a common timer tick (15.625 ms) and a
// length that is no whole number of milliseconds.
constexpr std::int64_t kDurations[] = {0, 1, 2, 500, 999, 1000, 1001, 1999, 15625, 16001, 123456};
constexpr int kRounds = 3;

}  // namespace

int main() {
  using std::chrono::steady_clock;
  int passed = 0;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::int64_t asked : kDurations) {
      const steady_clock::time_point start = steady_clock::now();
      platform::thread::sleepForMicroseconds(asked);
      const std::chrono::nanoseconds took = steady_clock::now() - start;
      if (took < std::chrono::microseconds(asked)) {
        ++failed;
        std::printf("FAILED: asked %lld us, slept %lld ns\n", static_cast<long long>(asked),
                    static_cast<long long>(took.count()));
      } else {
        ++passed;
      }
    }
  }
  // A negative length is no sleep at all, and must not hang.
  platform::thread::sleepForMicroseconds(-1);
  ++passed;
  std::printf("sleep_check: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
