#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/interrupt.hpp"
#include "platform/process.hpp"

namespace platform::interrupt {

namespace {

// How long a read that came back empty waits for an interrupt. The handler
// thread starts a millisecond or two after the read ends on an idle machine.
constexpr DWORD kInterruptGraceMilliseconds = 250;

// The system calls this on a thread of its own that it starts for each
// event, never inside another thread's code, so ending the process from here
// (a lock, a flush) is ordinary code.
BOOL WINAPI onControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    process::exit(process::kInterruptedStatus);
  }
  // Closing the console, logoff and shutdown keep the system's handling.
  return FALSE;
}

}  // namespace

void install() {
  // A parent may have started us with Ctrl-C ignored (the flag is
  // inherited); the interrupt must end the run all the same.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(onControlEvent, TRUE);
}

// Ctrl-C cuts a pending read short with no byte, just as the end of input
// would look (a console's line read; under Wine a pipe read too, with no
// error at all), and only then does the system start the handler thread:
// without this wait, the empty read would usually be reported first and the
// run would end with status 1 instead.
void awaitPending() { Sleep(kInterruptGraceMilliseconds); }

}  // namespace platform::interrupt
