#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Runs the program under test as a child process of its own and captures
// what it does, as bytes. The command that starts it comes from the test
// binary's own command line, so that the same tests can run a native build
// or a build for another system through an emulator; nothing here takes the
// pid of the spawned process for the program's own.
namespace blackbox {

using Clock = std::chrono::steady_clock;

// The command that starts the program, set once by main.
void setCommand(std::vector<std::string> command);
const std::vector<std::string>& command();

// The name under which the program is started: the last component of the
// last word of the command.
std::string programName();

// True when the runner says that the program runs under an emulator, where a
// test that needs the program to see a real terminal does not apply.
bool emulated();

enum class Input {
  kPipe,        // a pipe that the test writes into
  kUnreadable,  // a descriptor open for writing only: every read fails
};

enum class Output {
  kPipe,      // a pipe that the test reads
  kTerminal,  // a pseudo-terminal in raw mode, so that nothing is translated
  kFull,      // /dev/full: every write fails
  kNoReader,  // a pipe whose read end was closed before the start
};

struct Options {
  std::string input{};         // written to standard input at once
  bool keepInputOpen = false;  // otherwise closed right after `input`
  Input stdinKind = Input::kPipe;
  Output stdoutKind = Output::kPipe;
  bool errorIntoOutput = false;        // standard error on the same descriptor
  std::vector<std::string> command{};  // empty: the command given to the binary
};

struct Outcome {
  std::string out;  // standard output (and error, when merged)
  std::string err;
  bool exited = false;  // with `status`; otherwise killed by `signal`
  int status = -1;
  int signal = 0;
  bool hung = false;  // the deadlock guard had to kill it
  Clock::duration elapsed{};
};

// The bytes with every unprintable one written as \xHH, for messages.
std::string escaped(std::string_view bytes);

std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

// Every run ends within this time or is killed: a guard against a deadlock,
// not a measure of speed.
inline constexpr std::chrono::seconds kGuard{60};

class Process {
 public:
  explicit Process(const Options& options);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&&) = delete;
  Process& operator=(Process&&) = delete;
  // Kills whatever still runs of the process group.
  ~Process();

  void write(std::string_view bytes);
  void closeInput();
  // Waits until the program has read everything written to its input so far.
  bool waitUntilInputConsumed();
  // Waits until exactly `count` bytes written to the input are left unread.
  bool waitUntilInputLeft(std::size_t count);
  // The bytes written to the input and not yet read.
  std::size_t inputLeft();

  // Waits until `ready` holds for the output captured so far. False when the
  // output ended without it, or at the guard.
  using Ready = std::function<bool(std::string_view out, std::string_view err)>;
  bool waitFor(const Ready& ready);
  // Waits until standard error holds at least `count` line ends.
  bool waitForErrorLines(std::size_t count);
  // Waits until standard output holds at least `count` lines that end with
  // `suffix` and a line end.
  bool waitForOutputLines(std::string_view suffix, std::size_t count);

  // True while the spawned process has not ended.
  bool running();
  // Ctrl-C as a terminal sends it: SIGINT to the whole process group.
  void interrupt();
  // The reader of standard output goes away: its end is closed.
  void closeOutputReader();

  Clock::time_point startTime() const { return start_; }
  // When the byte at `offset` of standard output had arrived.
  Clock::time_point arrivalOf(std::size_t offset);

  // Waits for the end and for the rest of the output.
  Outcome finish();

 private:
  struct Chunk {
    std::size_t end;
    Clock::time_point time;
  };

  void readOutput();
  bool reap(bool block);
  void killGroup();

  Clock::time_point start_;
  Clock::time_point guard_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int waitStatus_ = 0;
  Clock::time_point end_;
  int input_ = -1;

  std::mutex mutex_;
  std::condition_variable changed_;
  int out_ = -1;
  int err_ = -1;
  std::string outBytes_;
  std::string errBytes_;
  std::vector<Chunk> chunks_;
  bool readerDone_ = false;
  bool stopReader_ = false;
  bool dropOut_ = false;
  std::thread reader_;
};

// Starts the program and waits for its end. Under an emulator, a run that
// the emulator itself does not survive is made again.
Outcome run(const Options& options);

// Runs `body` once for each element of `cases`, all at the same time, each on
// a thread of its own, and returns the results in the same order. For cases
// that spend most of their time waiting on the program's clock.
template <typename Case, typename Body>
auto inParallel(const std::vector<Case>& cases, Body body) {
  using Result = decltype(body(cases.front()));
  std::vector<Result> results(cases.size());
  std::vector<std::thread> threads;
  threads.reserve(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = body(cases[i]); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return results;
}

}  // namespace blackbox
