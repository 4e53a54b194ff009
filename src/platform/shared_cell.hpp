#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// A one-slot cell that is full or empty, and so also the lock on its value.
//
// take() waits while the cell is empty, then empties it and returns the
// value; put() fills the cell again; read() is a take followed by a put.
// Only the thread that took the value puts one back.
//
// Waiting takers are served strictly in the order in which they began to
// wait: a put into a cell with waiters hands the value straight to the first
// of them and the cell stays empty for everybody else, so a thread that puts
// and takes again at once queues behind them instead of overtaking them. A
// thread that reads back to back can therefore never starve another taker.
//
// The uncontended take and put are one compare-and-swap each on `state_`; the
// queue of waiters, each with its own slot and condition variable, lives
// under `mutex_`. Every change of `state_` that involves the queue is made
// with `mutex_` held.
//
// A hold lasts tens of nanoseconds, so a waiter first spins on its slot for
// a few microseconds and parks only if the value has not come by then, and
// `mutex_` is tried a few times before a blocking lock: a wake-up through
// the kernel costs far more than the hold, and has a tail of milliseconds.
template <typename T>
class SharedCell {
 public:
  explicit SharedCell(T initial) : value_(std::move(initial)) {}
  SharedCell(const SharedCell&) = delete;
  SharedCell& operator=(const SharedCell&) = delete;
  SharedCell(SharedCell&&) = delete;
  SharedCell& operator=(SharedCell&&) = delete;
  ~SharedCell() = default;

  T take() {
    std::uint32_t expected = kFull;
    if (state_.compare_exchange_strong(expected, kEmpty, std::memory_order_acquire)) {
      return std::move(value_);
    }
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    lockSoon(lock);
    Waiter self;
    enqueue(&self);
    // Announce the queue. Nobody else changes the state while it is full
    // with waiters, so a cell that was full here is ours: nobody waited
    // before us, or kQueued would have been set.
    if ((state_.fetch_or(kQueued, std::memory_order_acq_rel) & kFull) != 0U) {
      dequeueFront();
      state_.store(kEmpty, std::memory_order_relaxed);
      return std::move(value_);
    }
    lock.unlock();
    awaitHandOff(self, lock);
    return std::move(*self.slot);
  }

  void put(T value) {
    value_ = std::move(value);
    std::uint32_t expected = kEmpty;
    if (state_.compare_exchange_strong(expected, kFull, std::memory_order_release)) {
      return;
    }
    // Someone waits: the value goes to the first waiter and the cell stays
    // empty, held now by that waiter.
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    lockSoon(lock);
    Waiter* first = dequeueFront();
    if (head_ == nullptr) {
      state_.store(kEmpty, std::memory_order_relaxed);
    }
    first->slot.emplace(std::move(value_));
    // The waiter lives on its own stack and may return and go away as soon
    // as it sees its slot filled: a parked one cannot before it has the
    // lock back, so it is notified with the lock held; for a spinning one
    // the store is the last touch.
    if (first->parked) {
      first->filled.store(true, std::memory_order_relaxed);
      first->ready.notify_one();
    } else {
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

  // Spins on the waiter's slot for up to kSpin, then parks until a put
  // fills it. Called with `lock` (on mutex_) not held.
  static void awaitHandOff(Waiter& self, std::unique_lock<std::mutex>& lock) {
    const auto parkAt = std::chrono::steady_clock::now() + kSpin;
    for (std::uint32_t spins = 1; !self.filled.load(std::memory_order_acquire); ++spins) {
      if (spins % 64U == 0U && std::chrono::steady_clock::now() >= parkAt) {
        lockSoon(lock);
        // Parked only under the lock, so that put() knows whether to notify.
        if (!self.filled.load(std::memory_order_relaxed)) {
          self.parked = true;
          self.ready.wait(lock, [&self] { return self.filled.load(std::memory_order_relaxed); });
        }
        return;
      }
    }
  }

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

  // kEmpty or kFull, with kQueued while the queue is not empty; a full cell
  // never has kQueued for longer than the take that finds it so.
  std::atomic<std::uint32_t> state_{kFull};
  // Touched only by the thread that holds the cell.
  T value_;
  std::mutex mutex_;
  Waiter* head_ = nullptr;
  Waiter* tail_ = nullptr;
};

}  // namespace platform
