#include "platform/process.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/console.hpp"
#include "platform/interrupt.hpp"
#include "platform/process_os.hpp"

namespace platform::process {

namespace {

constexpr std::string_view kFallbackName = "fila";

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

[[noreturn]] void exitLocked(int status) noexcept {
  // Failures to flush change nothing now: the status is decided.
  static_cast<void>(console::flush());
  static_cast<void>(std::fflush(stderr));
  process_os::terminate(status);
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
    console::writeErrorLine(kFallbackName);
  }
}

void exit(int status) noexcept {
  endOfProcess().lock();
  exitLocked(status);
}

void finish() noexcept {
  endOfProcess().lock();
  if (!console::flush()) {
    report("falha na escrita da saida padrao");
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
