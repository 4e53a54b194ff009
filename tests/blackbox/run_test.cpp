#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "transcript.hpp"

namespace blackbox {
namespace {

using namespace std::chrono_literals;

// Whole runs on the real clock, each to its "Fim". What the scheduler decides
// (which lines, in which order across threads) varies; the checks hold for
// every run.
TEST(WholeRun, EndsOnceTheMaximumIsServed) {
  struct Case {
    const char* what;
    std::string input;
    std::int64_t maximum;
    Output stdoutKind;
  };
  const std::vector<Case> cases = {
      {"capacity 3, maximum 6", "3\n6\n", 6, Output::kPipe},
      {"capacity 5, maximum 12", "5\n12\n", 12, Output::kPipe},
      {"capacity 1, CR LF line ends", "1\r\n4\r\n", 4, Output::kPipe},
      {"maximum without line end", "2\n5", 5, Output::kPipe},
      {"capacity 3, maximum 6, on a terminal", "3\n6\n", 6, Output::kTerminal},
  };
  struct Result {
    Outcome outcome;
    Clock::duration firstService{};
  };
  const bool terminalApplies = !emulated();
  const std::vector<Result> results = inParallel(cases, [terminalApplies](const Case& c) {
    Result result;
    if (c.stdoutKind == Output::kTerminal && !terminalApplies) {
      return result;
    }
    Process process({.input = c.input, .stdoutKind = c.stdoutKind});
    result.outcome = process.finish();
    const Transcript transcript = readTranscript(result.outcome.out);
    if (transcript.firstServiceEnd != std::string::npos) {
      result.firstService = process.arrivalOf(transcript.firstServiceEnd - 1) - process.startTime();
    }
    return result;
  });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    if (c.stdoutKind == Output::kTerminal && !terminalApplies) {
      continue;
    }
    const Outcome& outcome = results[i].outcome;
    EXPECT_TRUE(exitedWith(outcome, 0));
    EXPECT_EQ(escaped(outcome.err), "");
    const Transcript transcript = readTranscript(outcome.out);
    EXPECT_GE(transcript.lines.size(), 2U) << outcome;
    EXPECT_TRUE(completedRun(transcript, c.maximum)) << outcome;
    // Each cashier serves at most once a cycle and every cycle begins with a
    // sleep of one second, so `maximum` services take that many seconds.
    const auto fewestSeconds = std::chrono::seconds((c.maximum + 2) / 3);
    EXPECT_GE(outcome.elapsed, fewestSeconds) << outcome;
    if (c.stdoutKind == Output::kTerminal) {
      // On a terminal each line goes out as it is written, so its arrival
      // shows when it was written, at the latest.
      ASSERT_FALSE(transcript.services.empty()) << outcome;
      EXPECT_GE(results[i].firstService, 1s) << outcome;
    }
  }
}

// Runs in which no client ever joins the line go on until they are
// interrupted: nothing after the prompts on standard output but what the
// interrupt flushes, and a capacity that is no integer reported once, by the
// arrival thread alone.
TEST(WholeRun, WithoutArrivalsEndsOnlyByInterrupt) {
  struct Case {
    const char* what;
    std::string input;
    std::size_t reports;
    bool errorIntoOutput;
  };
  const std::vector<Case> cases = {
      {"capacity 0", "0\n1\n", 0, false},
      {"negative capacity", "-3\n1\n", 0, false},
      {"capacity 0, large maximum", "0\n2147483647\n", 0, false},
      {"capacity that is no integer", "abc\n1\n", 1, false},
      {"empty capacity", "\n1\n", 1, false},
      {"capacity no integer, report on standard output's pipe", "abc\n1\n", 1, true},
  };
  struct Result {
    bool reported = false;
    bool stillRunning = false;
    Outcome outcome;
  };
  const std::vector<Result> results = inParallel(cases, [](const Case& c) {
    Result result;
    Process process({.input = c.input, .errorIntoOutput = c.errorIntoOutput});
    result.reported = c.errorIntoOutput || process.waitForErrorLines(c.reports);
    // Long enough for two cashier cycles and several arrival draws.
    std::this_thread::sleep_for(2500ms);
    result.stillRunning = process.running();
    process.interrupt();
    result.outcome = process.finish();
    return result;
  });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const Result& result = results[i];
    EXPECT_TRUE(result.reported) << result.outcome;
    EXPECT_TRUE(result.stillRunning) << result.outcome;
    EXPECT_TRUE(exitedWith(result.outcome, 252));
    const std::string both = prompts();
    if (c.errorIntoOutput) {
      ASSERT_EQ(escaped(result.outcome.out.substr(0, both.size())), escaped(both));
      EXPECT_TRUE(
          reportLines(result.outcome.out.substr(both.size()), programName(), c.reports, c.reports));
    } else {
      EXPECT_EQ(escaped(result.outcome.out), escaped(both));
      EXPECT_TRUE(reportLines(result.outcome.err, programName(), c.reports, c.reports));
    }
  }
}

}  // namespace
}  // namespace blackbox
