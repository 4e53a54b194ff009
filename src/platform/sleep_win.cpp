#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <chrono>

#include "platform/thread.hpp"

namespace platform::thread {

namespace {

using std::chrono::steady_clock;

// Longer sleeps are cut to this; it keeps the deadline far from overflow.
constexpr std::int64_t kLongestSleep = std::int64_t{100} * 365 * 24 * 3600 * 1'000'000;
// Never INFINITE, which Sleep takes as "for ever".
constexpr std::int64_t kLongestSleepCall = std::int64_t{24} * 3600 * 1000;

}  // namespace

// Sleep counts whole milliseconds of a timer that ticks every few of them,
// and may wake a little before the time asked, as the steady clock sees it.
// So each call asks for the time left rounded up to a whole millisecond, and
// the loop goes on until the steady clock has passed the deadline.
void sleepForMicroseconds(std::int64_t microseconds) {
  if (microseconds <= 0) {
    return;
  }
  const steady_clock::time_point deadline =
      steady_clock::now() + std::chrono::microseconds(std::min(microseconds, kLongestSleep));
  for (steady_clock::time_point now = steady_clock::now(); now < deadline;
       now = steady_clock::now()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    Sleep(static_cast<DWORD>(std::min<std::int64_t>(left, kLongestSleepCall)));
  }
}

}  // namespace platform::thread
