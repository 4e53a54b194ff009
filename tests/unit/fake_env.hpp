#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/env.hpp"
#include "platform/error.hpp"
#include "thread_group.hpp"

namespace testing_support {

// An Env for driving the thread loops in tests: scripted input lines and
// draws, captured output, and sleeps that last a thousandth of what they
// are asked (1 s becomes 1 ms) or wait behind a closed gate. Once stopped,
// every sleep throws Stopped, which ends the thread loops: no loop holds a
// cell while it sleeps. The threads it starts are joined when it goes.
class FakeEnv final : public platform::Env {
 public:
  struct Stopped {};

  explicit FakeEnv(std::vector<std::string> input = {}) : input_(input.begin(), input.end()) {}
  FakeEnv(const FakeEnv&) = delete;
  FakeEnv& operator=(const FakeEnv&) = delete;
  FakeEnv(FakeEnv&&) = delete;
  FakeEnv& operator=(FakeEnv&&) = delete;
  ~FakeEnv() override {
    stop();
    joinAll();
  }

  // Called at the start of every sleep, on the sleeping thread, with the
  // microseconds asked; it may throw Stopped to end that loop.
  std::function<void(std::int64_t)> onSleep;

  std::string readLine() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (input_.empty()) {
      throw platform::Error("a entrada terminou antes da resposta");
    }
    std::string line = std::move(input_.front());
    input_.pop_front();
    return line;
  }

  void writeLine(std::string_view text) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(text);
    changed_.notify_all();
  }

  void startThread(std::function<void()> action) override {
    threads_.start([this, action = std::move(action)] {
      try {
        action();
      } catch (const Stopped&) {
      } catch (const std::exception& error) {
        const std::lock_guard<std::mutex> errorLock(mutex_);
        errors_.emplace_back(error.what());
        changed_.notify_all();
      }
    });
  }

  void sleepForMicroseconds(std::int64_t microseconds) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      sleeps_.push_back(microseconds);
      changed_.wait(lock, [this] { return stopped_ || gateOpen_; });
      if (stopped_) {
        throw Stopped{};
      }
    }
    if (onSleep) {
      onSleep(microseconds);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::nanoseconds(microseconds), [this] { return stopped_; });
    if (stopped_) {
      throw Stopped{};
    }
  }

  std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    drawBounds_.emplace_back(lowest, highest);
    if (draws_.empty()) {
      return lowest;
    }
    const std::int32_t drawn = draws_.front();
    draws_.pop_front();
    return drawn;
  }

  void scriptDraws(const std::vector<std::int32_t>& draws) {
    const std::lock_guard<std::mutex> lock(mutex_);
    draws_.assign(draws.begin(), draws.end());
  }

  // While the gate is closed, sleeps wait; a closed gate keeps every loop
  // before its first touch of a cell.
  void setGate(bool open) {
    const std::lock_guard<std::mutex> lock(mutex_);
    gateOpen_ = open;
    changed_.notify_all();
  }

  void stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

  void joinAll() { threads_.joinAll(); }

  // Waits until `done(lines)` holds or a generous deadline passes; only a
  // guard against a hang, never a measure of speed.
  bool waitForLines(const std::function<bool(const std::vector<std::string>&)>& done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return done(lines_); });
  }

  std::vector<std::string> lines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> errors() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }
  std::vector<std::int64_t> sleeps() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sleeps_;
  }
  std::vector<std::pair<std::int32_t, std::int32_t>> drawBounds() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return drawBounds_;
  }
  std::size_t threadsStarted() const { return threads_.size(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> input_;
  std::deque<std::int32_t> draws_;
  std::vector<std::string> lines_;
  std::vector<std::string> errors_;
  std::vector<std::int64_t> sleeps_;
  std::vector<std::pair<std::int32_t, std::int32_t>> drawBounds_;
  ThreadGroup threads_;
  bool gateOpen_ = true;
  bool stopped_ = false;
};

}  // namespace testing_support
