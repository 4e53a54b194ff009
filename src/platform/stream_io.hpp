#pragma once

#include <cstddef>
#include <optional>

// What the console needs of the operating system, one source per platform.
namespace platform::stream_io {

enum class Stream { kInput, kOutput, kError };

// Binary mode for the three streams (no translation of line ends) and no
// death by signal when a reader goes away.
void prepareStreams();

bool isTerminal(Stream stream);

// Writes some of the `size` bytes at `data` with one call of the system, and
// returns how many: none when a signal cut the call short, nothing at all
// when the write failed.
std::optional<std::size_t> writeSome(Stream stream, const char* data, std::size_t size);

}  // namespace platform::stream_io
