#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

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

HANDLE handleOf(Stream stream) {
  switch (stream) {
    case Stream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case Stream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::kError:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
  return GetStdHandle(STD_ERROR_HANDLE);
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

// _isatty holds for every character device, the NUL device too (and under
// Wine any Unix one, /dev/full or /dev/null), where lines must collect as
// in a file; only a console has a console mode.
bool isTerminal(Stream stream) {
  DWORD mode = 0;
  return _isatty(descriptorOf(stream)) != 0 && GetConsoleMode(handleOf(stream), &mode) != 0;
}

std::optional<std::size_t> writeSome(Stream stream, const char* data, std::size_t size) {
  const std::size_t chunk = size < kLargestWrite ? size : kLargestWrite;
  const int written = _write(descriptorOf(stream), data, static_cast<unsigned int>(chunk));
  if (written < 0) {
    return errno == EINTR ? std::optional<std::size_t>(0) : std::nullopt;
  }
  return static_cast<std::size_t>(written);
}

}  // namespace platform::stream_io
