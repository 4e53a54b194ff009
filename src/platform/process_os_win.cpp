#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>

#include "platform/process_os.hpp"

namespace platform::process_os {

std::string_view pathSeparators() { return "/\\"; }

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
