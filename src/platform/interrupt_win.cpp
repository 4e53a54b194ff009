#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/interrupt.hpp"
#include "platform/process.hpp"

namespace platform::interrupt {

namespace {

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

}  // namespace platform::interrupt
