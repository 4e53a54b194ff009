#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/stream_io.hpp"

namespace platform::stream_io {

namespace {

int descriptorOf(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return _fileno(stdin);
    case Stream::kOutput:
      return _fileno(stdout);
    case Stream::kError:
      return _fileno(stderr);
  }
  return _fileno(stderr);
}

// One _write takes an unsigned int count and returns an int.
constexpr std::size_t kLargestWrite = INT_MAX;

}  // namespace

void prepareStreams() {
  // In text mode the C runtime would write every "\n" of our "\r\n" as
  // "\r\n" again, and on input drop carriage returns and stop at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool isTerminal(Stream stream) { return _isatty(descriptorOf(stream)) != 0; }

bool writeAll(Stream stream, const char* data, std::size_t size) {
  const int fd = descriptorOf(stream);
  while (size > 0) {
    const std::size_t chunk = size < kLargestWrite ? size : kLargestWrite;
    const int written = _write(fd, data, static_cast<unsigned int>(chunk));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace platform::stream_io
