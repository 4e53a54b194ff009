#include "platform/console.hpp"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/error.hpp"
#include "platform/interrupt.hpp"
#include "platform/stream_io.hpp"

namespace platform::console {

namespace {

using stream_io::Stream;

constexpr std::string_view kLineEnd = "\r\n";
// Redirected output is written out once this much has collected.
constexpr std::size_t kBufferCapacity = 4096;

struct Output {
  std::mutex mutex;
  bool immediate = true;
  std::string pending;
};

Output& output() {
  // Never destroyed: a worker may still write while the process ends.
  static auto* const instance = new Output;
  return *instance;
}

// All of `bytes`, however many calls of the system that takes.
bool writeAll(Stream stream, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::optional<std::size_t> written =
        stream_io::writeSome(stream, bytes.data(), bytes.size());
    if (!written) {
      return false;
    }
    bytes.remove_prefix(*written);
  }
  return true;
}

// Called with the output lock held.
bool flushLocked(Output& out) {
  const bool written = writeAll(Stream::kOutput, out.pending);
  out.pending.clear();
  return written;
}

// Collects `line` when output is redirected and it fits, after writing out
// what collected if it does not fit beside that; otherwise writes it at once.
// (On a terminal nothing ever collects.)
void writeLocked(Output& out, std::string_view line) {
  if (out.pending.size() + line.size() > kBufferCapacity && !out.pending.empty() &&
      !flushLocked(out)) {
    throw Error(std::string(kWriteFailure));
  }
  if (!out.immediate && line.size() <= kBufferCapacity) {
    out.pending.append(line);
  } else if (!writeAll(Stream::kOutput, line)) {
    throw Error(std::string(kWriteFailure));
  }
}

}  // namespace

void open() {
  stream_io::prepareStreams();
  // Unbuffered, so that reading a line takes no byte beyond its line end
  // from a standard input that the program may share with others.
  static_cast<void>(std::setvbuf(stdin, nullptr, _IONBF, 0));
  Output& out = output();
  out.immediate = stream_io::isTerminal(Stream::kOutput);
  out.pending.reserve(kBufferCapacity);
}

std::string readLine() {
  std::string line;
  bool anyByte = false;
  for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin)) {
    anyByte = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      return line;
    }
    line.push_back(static_cast<char>(c));
  }
  const bool failed = std::ferror(stdin) != 0;
  if (anyByte && !failed) {
    return line;
  }
  interrupt::awaitPending();
  throw Error(failed ? "falha na leitura da entrada padrao"
                     : "a entrada terminou antes da resposta");
}

void writeLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + kLineEnd.size());
  line.append(text).append(kLineEnd);
  Output& out = output();
  const std::lock_guard<std::mutex> lock(out.mutex);
  writeLocked(out, line);
}

bool flush() noexcept {
  Output& out = output();
  const std::lock_guard<std::mutex> lock(out.mutex);
  return flushLocked(out);
}

bool flushWithin(std::chrono::milliseconds limit) noexcept {
  // Polled with try_lock rather than a timed lock: the wait is rare and
  // short, and it keeps the lock a plain mutex.
  constexpr std::chrono::milliseconds kPollStep{1};
  Output& out = output();
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::unique_lock<std::mutex> lock(out.mutex, std::try_to_lock);
  while (!lock.owns_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
    static_cast<void>(lock.try_lock());
  }
  return flushLocked(out);
}

void writeErrorLine(std::string_view line) noexcept {
  Output& out = output();
  try {
    std::string whole;
    whole.reserve(line.size() + kLineEnd.size());
    whole.append(line).append(kLineEnd);
    const std::lock_guard<std::mutex> lock(out.mutex);
    flushLocked(out);
    writeAll(Stream::kError, whole);
  } catch (...) {
    // Out of memory or a broken lock: there is nowhere left to report to.
  }
}

}  // namespace platform::console
