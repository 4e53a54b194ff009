#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "transcript.hpp"

namespace blackbox {
namespace {

struct Case {
  const char* what;
  std::string input;
};

std::vector<Outcome> runEach(const std::vector<Case>& cases, Input stdinKind = Input::kPipe) {
  return inParallel(cases, [stdinKind](const Case& c) {
    return run({.input = c.input, .stdinKind = stdinKind});
  });
}

// A maximum of 0 or less ends the run right after the second line, whatever
// the capacity line holds and however the lines end.
TEST(StartUpDialogue, MaximumAtMostZeroEndsAtOnce) {
  const std::vector<Case> cases = {
      {"two lines", "5\n0\n"},
      {"CR LF line ends", "5\r\n0\r\n"},
      {"negative maximum", "5\n-3\n"},
      {"lowest maximum", "5\n-2147483648\n"},
      {"maximum that wraps to 0", "5\n4294967296\n"},
      {"maximum that wraps to -1", "5\n0xFFFFFFFF\n"},
      {"blanks, tabs and parentheses", " 5 \n\t( - 0x7 ) \r\n"},
      {"capacity that is no integer", "abc\n0\n"},
      {"empty capacity", "\n0\n"},
      {"second line without line end", "5\n0"},
      {"second line without line end after CR LF", "5\r\n-1"},
      {"third and later lines", "5\n0\n7\nabc\n\n"},
  };
  const std::vector<Outcome> outcomes = runEach(cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Outcome& outcome = outcomes[i];
    EXPECT_TRUE(exitedWith(outcome, 0));
    EXPECT_EQ(escaped(outcome.out), escaped(prompts() + std::string(kEnd)));
    EXPECT_EQ(escaped(outcome.err), "");
  }
}

// A maximum that is no integer ends the process at its conversion: the two
// prompts, one report and status 1, never "Fim". The capacity is never
// converted, so a bad one adds no report of its own.
TEST(StartUpDialogue, MaximumThatIsNoIntegerEndsWithOneReport) {
  const std::vector<Case> cases = {
      {"letters", "5\nabc\n"},
      {"empty line", "5\n\n"},
      {"empty line after CR LF", "5\r\n\r\n"},
      {"fraction", "5\n1.5\n"},
      {"plus sign", "5\n+1\n"},
      {"exponent", "5\n1e3\n"},
      {"prefix without digits", "5\n0x\n"},
      {"two numbers", "5\n1 2\n"},
      {"without line end", "5\nabc"},
      {"capacity no integer either", "abc\nxyz\n"},
      {"control characters", "5\n\x01\x1b[2J\x7f\xff\xfe\x0b\x0c\n"},
      {"carriage return inside the line", "5\na\rb\r\n"},
      {"NUL byte", std::string("5\n1\0"
                               "2\n",
                               6)},
      {"very long line", "5\n" + std::string(10000, '9') + "x\n"},
  };
  const std::vector<Outcome> outcomes = runEach(cases);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Outcome& outcome = outcomes[i];
    EXPECT_TRUE(exitedWith(outcome, 1));
    EXPECT_EQ(escaped(outcome.out), escaped(prompts()));
    EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 1));
  }
}

// A carriage return before the line feed is no part of the line: CR LF input
// gives the very bytes, report included, that LF input gives.
TEST(StartUpDialogue, CrLfInputIsReadAsLfInput) {
  const std::vector<Case> cases = {
      {"maximum 0", "5\n0\n"},
      {"maximum no integer", "5\nabc\n"},
      {"maximum no integer, capacity no integer", "x y\n1 2\n"},
      {"empty maximum", "5\n\n"},
      {"end of input at the second prompt", "abc\n"},
  };
  std::vector<Case> crlf = cases;
  for (Case& c : crlf) {
    std::string converted;
    for (const char byte : c.input) {
      converted += byte == '\n' ? "\r\n" : std::string(1, byte);
    }
    c.input = converted;
  }
  const std::vector<Outcome> lf = runEach(cases);
  const std::vector<Outcome> withCr = runEach(crlf);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_TRUE(lf[i].exited && withCr[i].exited) << lf[i] << '\n' << withCr[i];
    EXPECT_EQ(lf[i].status, withCr[i].status);
    EXPECT_EQ(escaped(lf[i].out), escaped(withCr[i].out));
    EXPECT_EQ(escaped(lf[i].err), escaped(withCr[i].err));
  }
}

// Input that ends before the second line is read: the prompts written so far,
// one report, status 1.
TEST(StartUpDialogue, EndOfInputAtAPromptEndsWithOneReport) {
  struct EndCase {
    const char* what;
    std::string input;
    std::string_view out;
  };
  const std::string both = prompts();
  const std::vector<EndCase> cases = {
      {"empty input", "", kFirstPrompt},
      {"after the first line", "5\n", both},
      {"after the first line with CR LF", "5\r\n", both},
      {"after a first line without line end", "5", both},
      {"after a first line that is no integer", "abc\n", both},
      {"after an empty first line", "\n", both},
  };
  const std::vector<Outcome> outcomes =
      inParallel(cases, [](const EndCase& c) { return run({.input = c.input}); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Outcome& outcome = outcomes[i];
    EXPECT_TRUE(exitedWith(outcome, 1));
    EXPECT_EQ(escaped(outcome.out), escaped(cases[i].out));
    EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 1));
  }
}

// Standard input that cannot be read at all is a failed read at the first
// prompt.
TEST(StartUpDialogue, UnreadableInputEndsWithOneReport) {
  const Outcome outcome = run({.stdinKind = Input::kUnreadable});
  EXPECT_TRUE(exitedWith(outcome, 1));
  EXPECT_EQ(escaped(outcome.out), escaped(kFirstPrompt));
  EXPECT_TRUE(reportLines(outcome.err, programName(), 1, 1));
}

// The report follows what standard output collected, never the other way
// round: with both streams on one pipe, the order is visible.
TEST(StartUpDialogue, ReportComesAfterTheFlushedOutput) {
  const std::vector<Case> cases = {
      {"maximum no integer", "5\nabc\n"},
      {"end of input at the second prompt", "5\n"},
  };
  const std::vector<Outcome> outcomes = inParallel(
      cases, [](const Case& c) { return run({.input = c.input, .errorIntoOutput = true}); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Outcome& outcome = outcomes[i];
    EXPECT_TRUE(exitedWith(outcome, 1));
    const std::string both = prompts();
    ASSERT_EQ(escaped(outcome.out.substr(0, both.size())), escaped(both));
    EXPECT_TRUE(reportLines(outcome.out.substr(both.size()), programName(), 1, 1));
  }
}

// Exactly two lines are taken from standard input: what follows them stays
// there for whoever reads the input next. The run waits for ever (nobody
// can arrive), so its input can be looked at while it runs.
TEST(StartUpDialogue, TakesNoByteBeyondTheSecondLine) {
  const std::string rest = "third line\nand more\n";
  Process process({.input = "0\n1\n" + rest, .keepInputOpen = true});
  ASSERT_TRUE(process.waitUntilInputLeft(rest.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(process.inputLeft(), rest.size());
  process.interrupt();
  const Outcome outcome = process.finish();
  EXPECT_TRUE(exitedWith(outcome, 252));
  EXPECT_EQ(escaped(outcome.out), escaped(prompts()));
}

// The report names the program as it was started, without its directory.
TEST(StartUpDialogue, ReportNamesTheProgramAsStarted) {
  namespace fs = std::filesystem;
  const fs::path original = fs::absolute(command().back());
  const fs::path folder =
      fs::temp_directory_path() / ("fila-blackbox-" + std::to_string(static_cast<long>(getpid())));
  fs::create_directories(folder);
  const fs::path renamed = folder / ("outro-nome" + original.extension().string());
  fs::remove(renamed);
  fs::create_symlink(original, renamed);

  std::vector<std::string> words = command();
  words.back() = renamed.string();
  const Outcome outcome = run({.input = "5\nabc\n", .command = words});
  fs::remove_all(folder);

  EXPECT_TRUE(exitedWith(outcome, 1));
  EXPECT_TRUE(reportLines(outcome.err, renamed.filename().string(), 1, 1));
}

}  // namespace
}  // namespace blackbox
