/*
 * Supplies the path separator, processor clock and immediate exit on POSIX systems.
 */
#include <cstdlib>
#include <ctime>

#include "platform/process_os.hpp"

namespace platform::process_os {

std::string_view pathSeparators() { return "/"; }

std::uint64_t processorTimeUsed() noexcept {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  // In nanoseconds, widened before multiplying: 2 s and 5 ns give 2000000005.
  return static_cast<std::uint64_t>(used.tv_sec) * 1'000'000'000U +
         static_cast<std::uint64_t>(used.tv_nsec);
}

void terminate(int status) noexcept { std::_Exit(status); }

}  // namespace platform::process_os
