#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace bench {

// A variant of platform::SharedCell, kept here to measure against it: the
// same full/empty state, fast paths and FIFO hand-off, but a waiter first
// spins on its slot for a few microseconds before it parks on its condition
// variable, and the queue's mutex is tried a few times before a blocking
// lock. Holds of the cells are tens of nanoseconds long, so a waiter almost
// always has its value before it would have parked, and neither side pays
// for a wake-up from the kernel, which on a virtual machine can take
// milliseconds.
template <typename T>
class SpinningCell {
 public:
  explicit SpinningCell(T initial) : value_(std::move(initial)) {}
  SpinningCell(const SpinningCell&) = delete;
  SpinningCell& operator=(const SpinningCell&) = delete;
  SpinningCell(SpinningCell&&) = delete;
  SpinningCell& operator=(SpinningCell&&) = delete;
  ~SpinningCell() = default;

  T take() {
    std::uint32_t expected = kFull;
    if (state_.compare_exchange_strong(expected, kEmpty, std::memory_order_acquire)) {
      return std::move(value_);
    }
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    lockSoon(lock);
    Waiter self;
    enqueue(&self);
    if ((state_.fetch_or(kQueued, std::memory_order_acq_rel) & kFull) != 0U) {
      dequeueFront();
      state_.store(kEmpty, std::memory_order_relaxed);
      return std::move(value_);
    }
    lock.unlock();
    const auto parkAt = std::chrono::steady_clock::now() + kSpin;
    for (std::uint32_t spins = 1; !self.filled.load(std::memory_order_acquire); ++spins) {
      if (spins % 64U == 0U && std::chrono::steady_clock::now() >= parkAt) {
        lockSoon(lock);
        // Parked only under the lock, so that put() knows whether to notify.
        if (!self.filled.load(std::memory_order_relaxed)) {
          self.parked = true;
          self.ready.wait(lock, [&self] { return self.filled.load(std::memory_order_relaxed); });
        }
        break;
      }
    }
    return std::move(*self.slot);
  }

  void put(T value) {
    value_ = std::move(value);
    std::uint32_t expected = kEmpty;
    if (state_.compare_exchange_strong(expected, kFull, std::memory_order_release)) {
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    lockSoon(lock);
    Waiter* first = dequeueFront();
    if (head_ == nullptr) {
      state_.store(kEmpty, std::memory_order_relaxed);
    }
    first->slot.emplace(std::move(value_));
    if (first->parked) {
      // With the lock held: the waiter cannot leave before it has it back.
      first->filled.store(true, std::memory_order_relaxed);
      first->ready.notify_one();
    } else {
      // The last touch of the waiter, which may return and go at once.
      first->filled.store(true, std::memory_order_release);
    }
  }

  T read() {
    T value = take();
    put(value);
    return value;
  }

 private:
  struct Waiter {
    std::optional<T> slot;
    std::atomic<bool> filled{false};
    bool parked = false;  // under mutex_
    std::condition_variable ready;
    Waiter* next = nullptr;
  };

  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kFull = 1;
  static constexpr std::uint32_t kQueued = 2;
  static constexpr std::chrono::microseconds kSpin{10};
  static constexpr int kLockTries = 200;

  static void lockSoon(std::unique_lock<std::mutex>& lock) {
    for (int i = 0; i < kLockTries; ++i) {
      if (lock.try_lock()) {
        return;
      }
    }
    lock.lock();
  }

  void enqueue(Waiter* waiter) {
    if (tail_ == nullptr) {
      head_ = waiter;
    } else {
      tail_->next = waiter;
    }
    tail_ = waiter;
  }

  Waiter* dequeueFront() {
    Waiter* first = head_;
    head_ = first->next;
    if (head_ == nullptr) {
      tail_ = nullptr;
    }
    return first;
  }

  std::atomic<std::uint32_t> state_{kFull};
  T value_;
  std::mutex mutex_;
  Waiter* head_ = nullptr;
  Waiter* tail_ = nullptr;
};

}  // namespace bench
