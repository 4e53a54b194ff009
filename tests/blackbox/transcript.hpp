#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"

// What the program's output says, line by line, and the checks that every
// run must pass whatever the clock and the scheduler did.
namespace blackbox {

inline constexpr std::string_view kFirstPrompt = "Digite o tamanho da fila\r\n";
inline constexpr std::string_view kSecondPrompt =
    "Digite o numero maximo de clientes atendidos\r\n";
inline constexpr std::string_view kEnd = "Fim\r\n";

// Both prompts, as the start-up dialogue writes them.
std::string prompts();

struct Transcript {
  // Each line's text, without its CR LF.
  std::vector<std::string> lines;
  // The first thing that is no whole line of the program: a bare CR or LF,
  // bytes after the last line end, a text that no line of the program has,
  // a prompt out of its place. Empty when there is none.
  std::string fault;
  std::vector<std::int64_t> arrivals;  // client numbers, in output order
  std::vector<std::int64_t> services;  // counts, in output order
  int ends = 0;                        // "Fim" lines
  // Offset just past the first service line in the output, or npos.
  std::size_t firstServiceEnd = std::string::npos;
};

Transcript readTranscript(std::string_view out);

// Every line whole and one that the program writes.
::testing::AssertionResult wellFormed(const Transcript& transcript);

// Admitted clients numbered 1, 2, 3 ... in the order of their lines.
::testing::AssertionResult arrivalsInOrder(const Transcript& transcript);

// Service counts distinct and consecutive from 1, where a line may be missing
// only for one of the last three counts reached (a cashier that raised the
// count but had not yet written it when the process ended). `reached`: a
// count that the run is known to have reached, 0 if none.
::testing::AssertionResult servicesWithoutGap(const Transcript& transcript, std::int64_t reached);

// A run that ended by itself after `maximum` clients: everything above, plus
// one "Fim", counts no further than the three cashiers can carry them past
// the maximum, no client served before its arrival, and at most one arrival
// line not yet written.
::testing::AssertionResult completedRun(const Transcript& transcript, std::int64_t maximum);

// One line of the form "<program name>: <text>\r\n" with a text that holds
// no control character.
::testing::AssertionResult reportLine(std::string_view line, std::string_view name);

// The spawned process exited by itself with `status`, not by a signal and
// not at the deadlock guard.
::testing::AssertionResult exitedWith(const Outcome& outcome, int status);

// `err` as a series of report lines, each as reportLine says.
::testing::AssertionResult reportLines(std::string_view err, std::string_view name,
                                       std::size_t fewest, std::size_t most);

}  // namespace blackbox
