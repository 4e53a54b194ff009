/*
 * Checks SharedCell, which holds one value or is empty: take empties it and waits while there is
 * nothing to take, put fills it, and read leaves the value in place. Tests of waiting order use
 * Blocker to make sure that a thread is already asleep on the cell before the next step, instead
 * of guessing with delays. The last two tests put the cell under contention, with a busy reader
 * and then with several writers.
 */
#include "platform/shared_cell.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::SharedCell;

// A thread that runs `action`, with a way to wait until it has blocked
// (asleep in the kernel) inside it: here, queued on a cell.
class Blocker {
 public:
  template <typename Action>
  explicit Blocker(Action action)
      : thread_([this, action] {
          // Published just before the action, so that a sleep seen under this id is one inside the
          // action; 0 means the thread has not got here yet.
          tid_.store(static_cast<long>(syscall(SYS_gettid)));
          action();
        }) {}
  Blocker(const Blocker&) = delete;
  Blocker& operator=(const Blocker&) = delete;
  Blocker(Blocker&&) = delete;
  Blocker& operator=(Blocker&&) = delete;
  // Joins without waking the thread, so a test must fill the cell before its Blocker goes out of
  // scope, or the join never returns.
  ~Blocker() { thread_.join(); }

  void waitUntilBlocked() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const long tid = tid_.load();
      if (tid != 0 && stateOf(tid) == 'S') {
        return;
      }
      std::this_thread::yield();
    }
    FAIL() << "the thread never blocked";
  }

 private:
  static char stateOf(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The thread name stands in parentheses and may itself hold spaces or ')', so the search is
    // for the last one: in "12 (a) b) S 1" the state is two characters after it. An unreadable or
    // short file gives '?', which counts as not blocked.
    const std::size_t close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
  }

  // Must stay declared before thread_: members are initialised in this order, and the new thread
  // writes here at once.
  std::atomic<long> tid_{0};
  std::thread thread_;
};

TEST(SharedCell, IsCreatedFullAndReadLeavesItFull) {
  SharedCell<int> cell(7);
  EXPECT_EQ(cell.read(), 7);
  EXPECT_EQ(cell.read(), 7);
  EXPECT_EQ(cell.take(), 7);
  cell.put(8);
  EXPECT_EQ(cell.take(), 8);
  cell.put(9);
  EXPECT_EQ(cell.read(), 9);
}

TEST(SharedCell, TakeWaitsWhileEmptyAndGetsThePutValue) {
  SharedCell<std::string> cell("first");
  ASSERT_EQ(cell.take(), "first");
  std::string seen;
  {
    Blocker taker([&] { seen = cell.take(); });
    taker.waitUntilBlocked();
    cell.put("second");
  }
  // Read after the block has closed, when taker's join has made the write to seen visible.
  EXPECT_EQ(seen, "second");
}

TEST(SharedCell, PutHandsTheValueToTheWaiterBeforeTheSameThreadCanTakeAgain) {
  SharedCell<int> cell(0);
  ASSERT_EQ(cell.take(), 0);
  int waiterGot = -1;
  Blocker waiter([&] {
    waiterGot = cell.take();
    cell.put(waiterGot + 100);
  });
  waiter.waitUntilBlocked();
  cell.put(1);
  // Taken at once after the put, yet the waiter was first: it must have had
  // the 1 and put back 101.
  EXPECT_EQ(cell.take(), 101);
  EXPECT_EQ(waiterGot, 1);
  // Had the main thread taken the 1 itself, the waiter would still be queued; this put lets it
  // finish, so the join returns even when the test fails.
  cell.put(0);
}

TEST(SharedCell, WaitersAreServedInTheOrderInWhichTheyBeganToWait) {
  SharedCell<int> cell(0);
  ASSERT_EQ(cell.take(), 0);
  std::mutex orderMutex;
  std::vector<int> order;
  {
    std::vector<std::unique_ptr<Blocker>> waiters;
    for (int id = 1; id <= 5; ++id) {
      waiters.push_back(std::make_unique<Blocker>([&, id] {
        const int value = cell.take();
        {
          const std::lock_guard<std::mutex> lock(orderMutex);
          order.push_back(id);
        }
        cell.put(value + 1);
      }));
      // Starting the next thread only once this one sleeps is what fixes the queue order as 1 to
      // 5.
      waiters.back()->waitUntilBlocked();
    }
    // One put sets off the whole chain: each waiter takes the value and puts back one more, so 0
    // has become 5 after the fifth.
    cell.put(0);
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(cell.take(), 5);
}

TEST(SharedCell, ATakerIsServedWhileAnotherThreadReadsBackToBack) {
  SharedCell<int> cell(0);
  std::atomic<bool> done{false};
  std::atomic<long> reads{0};
  std::atomic<bool> decreasing{false};
  auto reader = std::async(std::launch::async, [&] {
    int last = 0;
    while (!done.load(std::memory_order_relaxed)) {
      const int value = cell.read();
      // The main thread only ever raises the value, so a smaller one than the last would be a
      // stale read.
      decreasing = decreasing || value < last;
      last = value;
      reads.fetch_add(1, std::memory_order_relaxed);
    }
  });
  // Makes sure that the reader is in full swing before the first take competes with it.
  while (reads.load() < 1000) {
    std::this_thread::yield();
  }
  constexpr int kTakes = 2000;
  for (int i = 0; i < kTakes; ++i) {
    cell.put(cell.take() + 1);
  }
  done = true;
  reader.get();
  EXPECT_EQ(cell.read(), kTakes);
  EXPECT_FALSE(decreasing.load());
}

TEST(SharedCell, ConcurrentIncrementsAreNeverLost) {
  SharedCell<long> cell(0);
  constexpr int kThreads = 4;
  constexpr int kEach = 20000;
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&cell] {
        for (int i = 0; i < kEach; ++i) {
          // The cell is empty between take and put, so no other thread can start from the same
          // value; 4 threads of 20,000 increments must give 80,000.
          cell.put(cell.take() + 1);
        }
      });
    }
  }
  EXPECT_EQ(cell.take(), long{kThreads} * kEach);
}

}  // namespace
