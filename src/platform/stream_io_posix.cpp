/*
 * Maps each Stream to its POSIX descriptor and writes to it directly, leaving the caller to repeat
 * a short write.
 */
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/stream_io.hpp"

namespace platform::stream_io {

namespace {

int descriptorOf(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return STDIN_FILENO;
    case Stream::kOutput:
      return STDOUT_FILENO;
    case Stream::kError:
      return STDERR_FILENO;
  }
  // Reached only by a value outside the enumerators.
  return STDERR_FILENO;
}

}  // namespace

void prepareStreams() {
  // A write into a pipe whose reader has gone fails with EPIPE instead.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
}

bool isTerminal(Stream stream) { return isatty(descriptorOf(stream)) == 1; }

std::optional<std::size_t> writeSome(Stream stream, const char* data, std::size_t size) {
  const ssize_t written = write(descriptorOf(stream), data, size);
  if (written < 0) {
    // EINTR means that no byte went out, so 0 lets the caller try again; any other error gives
    // nullopt.
    return errno == EINTR ? std::optional<std::size_t>(0) : std::nullopt;
  }
  return static_cast<std::size_t>(written);
}

}  // namespace platform::stream_io
