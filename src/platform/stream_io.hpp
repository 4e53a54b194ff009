#pragma once

#include <cstddef>

// What the console needs of the operating system, one source per platform.
namespace platform::stream_io {

enum class Stream { kInput, kOutput, kError };

// Binary mode for the three streams (no translation of line ends) and no
// death by signal when a reader goes away.
void prepareStreams();

bool isTerminal(Stream stream);

// Writes all `size` bytes, however many calls that takes; false on failure.
bool writeAll(Stream stream, const char* data, std::size_t size);

}  // namespace platform::stream_io
