#include "platform/process.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/console.hpp"
#include "platform/interrupt.hpp"
#include "platform/process_os.hpp"

namespace platform::process {

namespace {

constexpr std::string_view kFallbackName = "fila";
// The report when not even its line can be built (out of memory).
constexpr std::string_view kFallbackReport = "fila: erro ao relatar um erro";
// How long an interrupt waits for a writer that holds standard output.
constexpr std::chrono::milliseconds kLongestFlushWait{1000};

std::string& programName() {
  static auto* const name = new std::string(kFallbackName);
  return *name;
}

// Taken by the thread that ends the process and never given back, so that
// no second thread writes or exits after it.
std::mutex& endOfProcess() {
  static auto* const mutex = new std::mutex;
  return *mutex;
}

// Failures to flush change nothing now: the status is decided.
[[noreturn]] void terminateFlushed(int status) noexcept {
  static_cast<void>(std::fflush(stderr));
  process_os::terminate(status);
}

[[noreturn]] void exitLocked(int status) noexcept {
  static_cast<void>(console::flush());
  terminateFlushed(status);
}

}  // namespace

std::string_view baseName(std::string_view path, std::string_view separators) {
  const std::size_t last = path.find_last_of(separators);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

void start(const char* argv0) {
  if (argv0 != nullptr) {
    const std::string_view name = baseName(argv0, process_os::pathSeparators());
    if (!name.empty()) {
      programName() = name;
    }
  }
  console::open();
  interrupt::install();
}

void report(std::string_view text) noexcept {
  try {
    std::string line = programName();
    line.append(": ").append(text);
    console::writeErrorLine(line);
  } catch (...) {
    console::writeErrorLine(kFallbackReport);
  }
}

void exit(int status) noexcept {
  endOfProcess().lock();
  static_cast<void>(console::flushWithin(kLongestFlushWait));
  terminateFlushed(status);
}

void finish() noexcept {
  endOfProcess().lock();
  if (!console::flush()) {
    report(console::kWriteFailure);
    exitLocked(1);
  }
  exitLocked(0);
}

void fail(std::string_view text) noexcept {
  endOfProcess().lock();
  report(text);
  exitLocked(1);
}

}  // namespace platform::process
