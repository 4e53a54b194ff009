/*
 * Wraps the action in handlers before launch gets it, since an exception that leaves a thread's
 * function calls std::terminate.
 */
#include "platform/thread.hpp"

#include <exception>
#include <utility>

#include "platform/process.hpp"
#include "platform/thread_launch.hpp"

namespace platform::thread {

void start(std::function<void()> action) {
  launch([action = std::move(action)] {
    try {
      action();
    } catch (const std::exception& error) {
      process::report(error.what());
    } catch (...) {
      process::report("erro desconhecido");
    }
  });
}

}  // namespace platform::thread
