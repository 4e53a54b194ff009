#pragma once

#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// The threads that a test's Env starts for the loops it drives, joined
// together once the run is over.
class ThreadGroup {
 public:
  ThreadGroup() = default;
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;
  ThreadGroup(ThreadGroup&&) = delete;
  ThreadGroup& operator=(ThreadGroup&&) = delete;
  ~ThreadGroup() { joinAll(); }

  template <typename Body>
  void start(Body body) {
    const std::lock_guard<std::mutex> lock(mutex_);
    threads_.emplace_back(std::move(body));
  }

  // Joins every thread started so far; threads may still be started while
  // it waits, and a later call joins those.
  void joinAll() {
    std::vector<std::thread> started;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      started.swap(threads_);
    }
    for (std::thread& thread : started) {
      thread.join();
    }
  }

  // Started and not yet joined.
  std::size_t size() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
};

}  // namespace testing_support
