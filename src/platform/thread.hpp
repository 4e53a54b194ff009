#pragma once

#include <cstdint>
#include <functional>

namespace platform::thread {

// Runs `action` on a new thread and returns at once; nothing of the thread
// is kept. An exception that escapes `action` ends that thread alone, after
// its report (process::report).
void start(std::function<void()> action);

// Suspends the calling thread for at least `microseconds`, whatever the
// granularity of the system's timer.
void sleepForMicroseconds(std::int64_t microseconds);

}  // namespace platform::thread
