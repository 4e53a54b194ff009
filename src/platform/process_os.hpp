#pragma once

#include <cstdint>
#include <string_view>

// What the life of the process needs of the operating system, one source
// per platform.
namespace platform::process_os {

// The characters that end a directory in a path given to the program.
std::string_view pathSeparators();

// The processor time that the process has used so far, in the platform's
// own unit.
std::uint64_t processorTimeUsed() noexcept;

// Ends the process with `status` at once: no destructor, no exit handler,
// no further code of any thread. Whatever must be written is written before.
[[noreturn]] void terminate(int status) noexcept;

}  // namespace platform::process_os
