#include <cerrno>
#include <ctime>
#include <thread>
#include <utility>

#include "platform/thread.hpp"
#include "platform/thread_launch.hpp"

namespace platform::thread {

void launch(std::function<void()> body) { std::thread(std::move(body)).detach(); }

void sleepForMicroseconds(std::int64_t microseconds) {
  if (microseconds <= 0) {
    return;
  }
  constexpr std::int64_t kMicrosPerSecond = 1'000'000;
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(microseconds / kMicrosPerSecond);
  deadline.tv_nsec += static_cast<long>(microseconds % kMicrosPerSecond) * 1000L;
  if (deadline.tv_nsec >= 1'000'000'000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000L;
  }
  // An absolute deadline: a wake-up by a signal goes back to sleep for the
  // time that is left, no more and no less.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace platform::thread
