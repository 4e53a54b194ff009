#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/env.hpp"
#include "platform/error.hpp"
#include "sim/caixa.hpp"
#include "sim/chegada.hpp"
#include "thread_group.hpp"

namespace stress {

// The longest pause, in microseconds, of each sleep of a cashier and of the
// arrival thread in one run; each sleep lasts a fresh random time up to it.
struct Ritmo {
  std::int64_t caixa;
  std::int64_t chegada;
};

// An Env whose sleeps are short real sleeps of random length, so that the
// order in which the threads meet at the cells changes from run to run.
// It draws at random within the bounds asked, captures the lines and runs
// every thread it starts on a std::thread of its own.
//
// The thread that draws is the arrival thread; every other thread that
// sleeps is a cashier. Once the run is over, the arrival thread's next
// sleep throws Stopped, which ends its loop (it holds no cell while it
// sleeps); the cashiers must end by themselves.
class JitterEnv final : public platform::Env {
 public:
  struct Stopped {};

  explicit JitterEnv(Ritmo ritmo, std::vector<std::string> input = {})
      : ritmo_(ritmo), input_(std::move(input)) {}
  JitterEnv(const JitterEnv&) = delete;
  JitterEnv& operator=(const JitterEnv&) = delete;
  JitterEnv(JitterEnv&&) = delete;
  JitterEnv& operator=(JitterEnv&&) = delete;
  ~JitterEnv() override {
    endRun();
    joinAll();
  }

  // Called at every sleep and after every line written, on the worker's
  // thread, while that thread holds no cell: the place for checks that read
  // the cells in the middle of a run.
  std::function<void()> checkpoint;

  std::string readLine() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (nextInput_ == input_.size()) {
      errors_.emplace_back("a line read past the scripted input");
      throw platform::Error("no more input");
    }
    return input_[nextInput_++];
  }

  void writeLine(std::string_view text) override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(text);
    }
    if (checkpoint) {
      checkpoint();
    }
  }

  void startThread(std::function<void()> action) override {
    threads_.start([this, action = std::move(action)] {
      try {
        action();
        const std::lock_guard<std::mutex> returnLock(mutex_);
        returned_.fetch_add(1);
        threadReturned_.notify_all();
      } catch (const Stopped&) {
        stopped_.fetch_add(1);
      } catch (const std::exception& error) {
        const std::lock_guard<std::mutex> errorLock(mutex_);
        errors_.emplace_back(error.what());
      }
    });
  }

  void sleepForMicroseconds(std::int64_t microseconds) override {
    const bool chegada = tls().drew;
    const std::int64_t expected = chegada ? tls().lastDraw : sim::esperaDoCaixa;
    if (microseconds != expected) {
      badSleeps_.fetch_add(1);
    }
    (chegada ? arrivalCycles_ : cashierCycles_).fetch_add(1);
    if (chegada && over_.load()) {
      throw Stopped{};
    }
    if (checkpoint) {
      checkpoint();
    }
    pause(chegada ? ritmo_.chegada : ritmo_.caixa);
  }

  std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest) override {
    PerThread& mine = tls();
    mine.drew = true;
    if (lowest != sim::menorIntervalo || highest != sim::maiorIntervalo || lowest > highest) {
      badDraws_.fetch_add(1);
      mine.lastDraw = lowest;
      return lowest;
    }
    mine.lastDraw = std::uniform_int_distribution<std::int32_t>(lowest, highest)(mine.random);
    return static_cast<std::int32_t>(mine.lastDraw);
  }

  // Waits until `count` of the threads started have returned by themselves.
  void awaitReturned(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    threadReturned_.wait(lock, [this, count] { return returned_.load() >= count; });
  }

  // From now on the arrival thread's sleeps throw Stopped.
  void endRun() { over_.store(true); }

  void joinAll() { threads_.joinAll(); }

  std::vector<std::string> lines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  std::vector<std::string> errors() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
  }
  std::size_t linesRead() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return nextInput_;
  }
  std::int64_t cashierCycles() const { return cashierCycles_.load(); }
  std::int64_t arrivalCycles() const { return arrivalCycles_.load(); }
  int threadsReturned() const { return returned_.load(); }
  int threadsStopped() const { return stopped_.load(); }
  int badDraws() const { return badDraws_.load(); }
  int badSleeps() const { return badSleeps_.load(); }

 private:
  struct PerThread {
    bool drew = false;
    std::int64_t lastDraw = 0;
    std::mt19937 random{std::random_device{}()};
  };

  static PerThread& tls() {
    thread_local PerThread mine;
    return mine;
  }

  // A random pause up to `longest` microseconds; a pause of 0 is a yield,
  // which lets the threads meet closer together than any sleep could.
  static void pause(std::int64_t longest) {
    const std::int64_t length =
        longest <= 0 ? 0 : std::uniform_int_distribution<std::int64_t>(0, longest)(tls().random);
    if (length == 0) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(length));
    }
  }

  const Ritmo ritmo_;
  mutable std::mutex mutex_;
  std::condition_variable threadReturned_;
  std::vector<std::string> input_;
  std::size_t nextInput_ = 0;
  std::vector<std::string> lines_;
  std::vector<std::string> errors_;
  testing_support::ThreadGroup threads_;
  std::atomic<bool> over_{false};
  std::atomic<std::int64_t> cashierCycles_{0};
  std::atomic<std::int64_t> arrivalCycles_{0};
  std::atomic<int> returned_{0};
  std::atomic<int> stopped_{0};
  std::atomic<int> badDraws_{0};
  std::atomic<int> badSleeps_{0};
};

}  // namespace stress
