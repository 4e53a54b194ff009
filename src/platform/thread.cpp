#include "platform/thread.hpp"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/process.hpp"

namespace platform::thread {

namespace {

// Shared by start() and the thread it starts, which may outlive it.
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
void start(std::function<void()> action) {
  auto launch = std::make_shared<Launch>();
  std::thread([action = std::move(action), launch] {
    {
      const std::lock_guard<std::mutex> lock(launch->mutex);
      launch->running = true;
    }
    launch->changed.notify_one();
    try {
      action();
    } catch (const std::exception& error) {
      process::report(error.what());
    } catch (...) {
      process::report("erro desconhecido");
    }
  }).detach();
  std::unique_lock<std::mutex> lock(launch->mutex);
  launch->changed.wait(lock, [&launch] { return launch->running; });
}

}  // namespace platform::thread
