#pragma once

#include <chrono>
#include <string>
#include <string_view>

// The console streams: whole lines in, whole lines out.
namespace platform::console {

// Prepares the three standard streams; called once, before any other thread
// exists. Standard output is then line-immediate on a terminal and collected
// in a buffer of a few KiB when it is redirected.
void open();

// One line from standard input: the bytes up to a line feed, without it and
// without one carriage return right before it. A last line without a line
// end is a line. A read that finds nothing left, or fails, is an Error.
std::string readLine();

// The error text of a failed write to standard output.
inline constexpr std::string_view kWriteFailure = "falha na escrita da saida padrao";

// Writes `text` and "\r\n" to standard output as one piece, under one lock,
// so that lines of different threads never mix. A failed write is an Error.
void writeLine(std::string_view text);

// Writes out what standard output has collected. False if that failed; the
// collected bytes are dropped either way.
bool flush() noexcept;

// flush, unless another thread keeps standard output locked for longer than
// `limit` (a write stuck on a pipe that nobody reads): then false, with
// nothing written.
bool flushWithin(std::chrono::milliseconds limit) noexcept;

// Flushes standard output, ignoring a failure, then writes `line` and
// "\r\n" to standard error as one piece, under the same lock.
void writeErrorLine(std::string_view line) noexcept;

}  // namespace platform::console
