#include "platform/thread.hpp"

#include <exception>
#include <thread>
#include <utility>

#include "platform/process.hpp"

namespace platform::thread {

void start(std::function<void()> action) {
  std::thread([action = std::move(action)] {
    try {
      action();
    } catch (const std::exception& error) {
      process::report(error.what());
    } catch (...) {
      process::report("erro desconhecido");
    }
  }).detach();
}

}  // namespace platform::thread
