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

// Standard output that cannot take what the program writes: the failed
// write is an error like any other, never a death by signal. What collects
// in the buffer fails at the latest when the end of the run writes it out:
// one report, status 1.
TEST(Faults, OutputThatCannotBeWritten) {
  struct Case {
    const char* what;
    std::string input;
    Output stdoutKind;
    bool readerLeavesMidRun = false;
  };
  const std::vector<Case> cases = {
      {"pipe without reader, maximum 0", "5\n0\n", Output::kNoReader},
      {"pipe without reader, maximum no integer", "5\nabc\n", Output::kNoReader},
      {"pipe without reader, end of input", "", Output::kNoReader},
      {"pipe without reader, whole run", "3\n6\n", Output::kNoReader},
      {"pipe whose reader leaves during the run", "3\n6\n", Output::kPipe, true},
      {"/dev/full, maximum 0", "5\n0\n", Output::kFull},
      {"/dev/full, maximum no integer", "5\nabc\n", Output::kFull},
      {"/dev/full, end of input", "5\n", Output::kFull},
      {"/dev/full, whole run", "3\n6\n", Output::kFull},
  };
  const std::vector<Outcome> outcomes = inParallel(cases, [](const Case& c) {
    Process process({.input = c.input, .stdoutKind = c.stdoutKind});
    if (c.readerLeavesMidRun) {
      // Past the first cashier cycle, while clients come and go.
      std::this_thread::sleep_for(1500ms);
      process.closeOutputReader();
    }
    return process.finish();
  });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Outcome& outcome = outcomes[i];
    EXPECT_TRUE(exitedWith(outcome, 1));
    EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 1));
  }
}

// An interrupt whose flush fails still ends the run as an interrupt: 252 and
// no message.
TEST(Faults, InterruptWithOutputThatCannotBeWritten) {
  for (const Output kind : {Output::kFull, Output::kNoReader}) {
    SCOPED_TRACE(kind == Output::kFull ? "/dev/full" : "pipe without reader");
    Process process({.input = "0\n", .keepInputOpen = true, .stdoutKind = kind});
    ASSERT_TRUE(process.waitUntilInputConsumed());
    process.interrupt();
    const Outcome outcome = process.finish();
    EXPECT_TRUE(exitedWith(outcome, 252));
    EXPECT_EQ(escaped(outcome.err), "");
  }
}

enum class Action { kCloseInput, kInterrupt };

struct AtPrompt {
  const char* what;
  int prompt;
  Action action;
  Output stdoutKind;
};

// Brings the program to `c.prompt` with its input still open. On a terminal
// the prompt itself shows it. On a pipe the prompts stay in the buffer, so
// the input tells instead: a partly typed answer that the program has read
// means it waits at that prompt.
::testing::AssertionResult bringToPrompt(Process& process, const AtPrompt& c) {
  if (c.stdoutKind == Output::kTerminal) {
    if (!process.waitFor([](std::string_view out, std::string_view) {
          return out.size() >= kFirstPrompt.size();
        })) {
      return ::testing::AssertionFailure() << "no first prompt on the terminal";
    }
    if (c.prompt == 2) {
      process.write("3\n");
      if (!process.waitFor([](std::string_view out, std::string_view) {
            return out.size() >= prompts().size();
          })) {
        return ::testing::AssertionFailure() << "no second prompt on the terminal";
      }
    }
    return ::testing::AssertionSuccess();
  }
  if (c.action == Action::kCloseInput) {
    // Where the end of input meets the program does not change what it does.
    process.write(c.prompt == 1 ? "" : "3\n");
    return ::testing::AssertionSuccess();
  }
  // The first read may take all that is there at once; a second read only
  // comes once the program has gone past the first line's end.
  process.write(c.prompt == 1 ? "3" : "3\n5");
  if (!process.waitUntilInputConsumed()) {
    return ::testing::AssertionFailure() << "the input was not read";
  }
  if (c.prompt == 2) {
    process.write("0");
    if (!process.waitUntilInputConsumed()) {
      return ::testing::AssertionFailure() << "the second line was not read";
    }
  }
  return ::testing::AssertionSuccess();
}

// At either prompt: the end of input ends the process with one report and
// status 1; Ctrl-C ends it with 252, no message, and the prompts written so
// far flushed.
TEST(Faults, EndOfInputOrInterruptAtAPrompt) {
  std::vector<AtPrompt> cases = {
      {"end of input at the second prompt, pipe", 2, Action::kCloseInput, Output::kPipe},
      {"interrupt at the first prompt, pipe", 1, Action::kInterrupt, Output::kPipe},
      {"interrupt at the second prompt, pipe", 2, Action::kInterrupt, Output::kPipe},
  };
  if (!emulated()) {
    cases.insert(
        cases.end(),
        {
            {"end of input at the first prompt, terminal", 1, Action::kCloseInput,
             Output::kTerminal},
            {"end of input at the second prompt, terminal", 2, Action::kCloseInput,
             Output::kTerminal},
            {"interrupt at the first prompt, terminal", 1, Action::kInterrupt, Output::kTerminal},
            {"interrupt at the second prompt, terminal", 2, Action::kInterrupt, Output::kTerminal},
        });
  }
  struct Result {
    ::testing::AssertionResult reached = ::testing::AssertionSuccess();
    Outcome outcome;
  };
  const std::vector<Result> results = inParallel(cases, [](const AtPrompt& c) {
    Result result;
    Process process({.keepInputOpen = true, .stdoutKind = c.stdoutKind});
    result.reached = bringToPrompt(process, c);
    if (c.action == Action::kInterrupt) {
      process.interrupt();
    } else {
      process.closeInput();
    }
    result.outcome = process.finish();
    return result;
  });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const AtPrompt& c = cases[i];
    SCOPED_TRACE(c.what);
    const Outcome& outcome = results[i].outcome;
    ASSERT_TRUE(results[i].reached) << outcome;
    const std::string expectedOut = c.prompt == 1 ? std::string(kFirstPrompt) : prompts();
    EXPECT_EQ(escaped(outcome.out), escaped(expectedOut));
    if (c.action == Action::kInterrupt) {
      EXPECT_TRUE(exitedWith(outcome, 252));
      EXPECT_EQ(escaped(outcome.err), "");
    } else {
      EXPECT_TRUE(exitedWith(outcome, 1));
      EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 1));
    }
  }
}

// Ctrl-C in the middle of a run that would go on for days: 252, no message,
// and every line written so far out and whole. On a terminal the test waits
// for service lines; on a pipe it gives the run time and lets the interrupt
// flush what collected.
TEST(Faults, InterruptWhileClientsAreServed) {
  std::vector<Output> kinds = {Output::kPipe};
  if (!emulated()) {
    kinds.push_back(Output::kTerminal);
  }
  constexpr std::size_t kServicesFirst = 3;
  struct Result {
    bool served = true;
    Outcome outcome;
  };
  const std::vector<Result> results = inParallel(kinds, [](Output kind) {
    Result result;
    Process process({.input = "5\n1000000\n", .stdoutKind = kind});
    if (kind == Output::kTerminal) {
      result.served = process.waitForOutputLines(" clientes atendidos.", kServicesFirst);
    } else {
      std::this_thread::sleep_for(2500ms);
    }
    process.interrupt();
    result.outcome = process.finish();
    return result;
  });

  for (std::size_t i = 0; i < kinds.size(); ++i) {
    SCOPED_TRACE(kinds[i] == Output::kPipe ? "pipe" : "terminal");
    const Outcome& outcome = results[i].outcome;
    EXPECT_TRUE(results[i].served) << outcome;
    EXPECT_TRUE(exitedWith(outcome, 252));
    EXPECT_EQ(escaped(outcome.err), "");
    const Transcript transcript = readTranscript(outcome.out);
    EXPECT_GE(transcript.lines.size(), 2U) << outcome;
    EXPECT_TRUE(wellFormed(transcript)) << outcome;
    EXPECT_TRUE(arrivalsInOrder(transcript)) << outcome;
    EXPECT_TRUE(servicesWithoutGap(transcript, 0)) << outcome;
    EXPECT_EQ(transcript.ends, 0) << outcome;
    if (kinds[i] == Output::kTerminal) {
      EXPECT_GE(transcript.services.size(), kServicesFirst) << outcome;
    }
  }
}

// A terminal that goes away in the middle of a run: each thread whose write
// fails reports it and ends alone; the process goes on until Ctrl-C.
TEST(Faults, TerminalGoneDuringTheRun) {
  if (emulated()) {
    GTEST_SKIP() << "needs the program to see a real terminal";
  }
  Process process({.input = "5\n1000000\n", .stdoutKind = Output::kTerminal});
  ASSERT_TRUE(process.waitForOutputLines(" clientes atendidos.", 2));
  process.closeOutputReader();
  const bool reported = process.waitForErrorLines(1);
  // Time for the other threads to write and fail too, if they do.
  std::this_thread::sleep_for(1500ms);
  const bool stillRunning = process.running();
  process.interrupt();
  const Outcome outcome = process.finish();

  EXPECT_TRUE(reported) << outcome;
  EXPECT_TRUE(stillRunning) << outcome;
  EXPECT_TRUE(exitedWith(outcome, 252));
  // The arrival thread and the three cashiers: each can fail once.
  EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 4));
}

}  // namespace
}  // namespace blackbox
