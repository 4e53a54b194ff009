#pragma once

#include <string_view>

// The life of the process: its name in reports, and its end while other
// threads may still run.
namespace platform::process {

// Exit status of a run that the user interrupted from the console.
inline constexpr int kInterruptedStatus = 252;

// Records the name for reports: the last component of the path under which
// the program was started (`argv0`, possibly null). Then opens the console
// and installs the handling of console interrupts. Called first in main.
void start(const char* argv0);

// The last component of `path`, split at any of `separators`.
std::string_view baseName(std::string_view path, std::string_view separators);

// Writes "name: text" as one line on standard error, after standard output
// has been flushed. The thread that calls it goes on.
void report(std::string_view text) noexcept;

// Ends the process with `status`: standard output is flushed, then standard
// error (a failure is ignored), and the process exits at once, with no
// destructor run and no thread waited for. When two threads end the process
// at the same moment, the first one decides the status. A writer stuck on
// standard output for over a second (a pipe that nobody reads) is given up
// on: the process then ends without the flush.
[[noreturn]] void exit(int status) noexcept;

// The end of a run that went well: status 0 once standard output has been
// written out; if that fails, the failure is reported and the status is 1.
[[noreturn]] void finish() noexcept;

// An error in the main thread: its report, then status 1.
[[noreturn]] void fail(std::string_view text) noexcept;

}  // namespace platform::process
