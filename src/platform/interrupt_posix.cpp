#include <pthread.h>

#include <csignal>
#include <thread>

#include "platform/interrupt.hpp"
#include "platform/process.hpp"

namespace platform::interrupt {

// SIGINT is blocked in every thread and taken by one thread of its own in
// sigwait, so that ending the process (a lock, a flush) runs as ordinary
// code and never inside a signal handler.
void install() {
  sigset_t interrupts;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  // A parent may have started us with SIGINT ignored; the interrupt must
  // end the run all the same.
  static_cast<void>(std::signal(SIGINT, SIG_DFL));
  pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  std::thread([interrupts] {
    int received = 0;
    while (sigwait(&interrupts, &received) != 0 || received != SIGINT) {
    }
    process::exit(process::kInterruptedStatus);
  }).detach();
}

// SIGINT is blocked in every thread but its own, so it never cuts a read
// short.
void awaitPending() {}

}  // namespace platform::interrupt
