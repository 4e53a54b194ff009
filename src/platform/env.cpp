/*
 * Forwards each Env call to the console, thread and random functions of the platform layer,
 * holding no state of its own.
 */
#include "platform/env.hpp"

#include <utility>

#include "platform/console.hpp"
#include "platform/random.hpp"
#include "platform/thread.hpp"

namespace platform {

namespace {

class StandardEnv final : public Env {
 public:
  std::string readLine() override { return console::readLine(); }
  void writeLine(std::string_view text) override { console::writeLine(text); }
  void startThread(std::function<void()> action) override { thread::start(std::move(action)); }
  void sleepForMicroseconds(std::int64_t microseconds) override {
    thread::sleepForMicroseconds(microseconds);
  }
  std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest) override {
    return random::uniformInt(lowest, highest);
  }
};

}  // namespace

Env& Env::standard() {
  // Created on first use and never destroyed, so threads still running while the process ends can
  // keep calling it.
  static auto* const instance = new StandardEnv;
  return *instance;
}

}  // namespace platform
