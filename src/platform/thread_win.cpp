#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/thread.hpp"
#include "platform/thread_launch.hpp"

namespace platform::thread {

namespace {

using std::chrono::steady_clock;

// Longer sleeps are cut to this; it keeps the deadline far from overflow.
constexpr std::int64_t kLongestSleep = std::int64_t{100} * 365 * 24 * 3600 * 1'000'000;
// Never INFINITE, which Sleep takes as "for ever".
constexpr std::int64_t kLongestSleepCall = std::int64_t{24} * 3600 * 1000;

// Shared by launch() and the thread it starts, which may outlive it.
struct Launch {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;
};

}  // namespace

// Returns only once the new thread runs, so that the process never ends
// while a thread is still being created: under Wine such an end kills the
// process with a segmentation fault now and then (a maximum of 0 ends the
// run right after the workers are started).
void launch(std::function<void()> body) {
  auto state = std::make_shared<Launch>();
  std::thread([body = std::move(body), state] {
    {
      const std::lock_guard<std::mutex> lock(state->mutex);
      state->running = true;
    }
    state->changed.notify_one();
    body();
  }).detach();
  std::unique_lock<std::mutex> lock(state->mutex);
  state->changed.wait(lock, [&state] { return state->running; });
}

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
