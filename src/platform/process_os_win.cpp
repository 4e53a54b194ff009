#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "platform/process_os.hpp"

namespace platform::process_os {

std::string_view pathSeparators() { return "/\\"; }

// In 100-nanosecond units: user and kernel time together. (The C runtime's
// clock() counts wall-clock time here.)
std::uint64_t processorTimeUsed() noexcept {
  FILETIME creation{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (GetProcessTimes(GetCurrentProcess(), &creation, &exited, &kernel, &user) == 0) {
    return 0;
  }
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32U) | time.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

// _Exit goes through ExitProcess, which cuts the other threads off wherever
// they are and then runs every DLL's detach code, the C runtime's among
// them, while a lock that a cut-off thread held (the main thread waiting in
// a read of standard input, say) may stay taken. TerminateProcess ends all
// threads at once with nothing run after; all output went out through
// _write already, so nothing is left in a buffer.
void terminate(int status) noexcept {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);  // not reached: the call ends this thread as well
}

}  // namespace platform::process_os
