#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Everything of the outside world that the simulation touches: the console,
// threads, the clock and chance. The program always runs on Env::standard();
// tests hand the same logic an Env of their own, with a fake sleep, a
// scripted draw and captured lines.
class Env {
 public:
  Env() = default;
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  Env(Env&&) = delete;
  Env& operator=(Env&&) = delete;
  virtual ~Env() = default;

  // The console, the threads, the sleep and the draw of the platform layer.
  static Env& standard();

  virtual std::string readLine() = 0;
  virtual void writeLine(std::string_view text) = 0;
  virtual void startThread(std::function<void()> action) = 0;
  virtual void sleepForMicroseconds(std::int64_t microseconds) = 0;
  virtual std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest) = 0;
};

}  // namespace platform
