#pragma once

#include <string_view>

// What the life of the process needs of the operating system, one source
// per platform.
namespace platform::process_os {

// The characters that end a directory in a path given to the program.
std::string_view pathSeparators();

// Ends the process with `status` at once: no destructor, no exit handler,
// no further code of any thread. Whatever must be written is written before.
[[noreturn]] void terminate(int status) noexcept;

}  // namespace platform::process_os
