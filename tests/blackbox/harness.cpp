/*
 * Starts a command as a child process with its standard streams on pipes, a raw pseudo-terminal or
 * a device, and gathers its output bytes, end status and elapsed time. The constructor spawns the
 * child and starts a reader thread, which from then on is the one place that reads or closes the
 * output descriptors. The calling thread writes input, sends signals and reaps the child. The two
 * share the captured bytes and stop flags under mutex_, and changed_ wakes the waits on output.
 * One deadline, guard_, fixed just before the spawn, bounds the timed waits, and finish() collects
 * the outcome once at the end.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

extern char** environ;

namespace blackbox {

namespace {

using namespace std::chrono_literals;

// Once the spawned process has ended, output that a process it left behind
// still holds open is waited for no longer than this.
constexpr auto kDrainAfterEnd = 2s;
// The child's end and its unread input are polled for, so a recorded end time can lag the real one
// by about this step.
constexpr auto kPollStep = 2ms;

// A function-local static is built on first use, so the order in which static objects are
// initialised does not matter.
std::vector<std::string>& commandStore() {
  static std::vector<std::string> store;
  return store;
}

// Reads errno, so it has to follow the failed call before anything else can overwrite it.
[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The posix_spawn functions return the error number instead of setting errno; it is copied there
// so that fail() can put it into words.
void check(int result, const char* what) {
  if (result != 0) {
    errno = result;
    fail(what);
  }
}

// -1 stands for no descriptor. Stream kinds that open a device leave both ends at -1, and the
// later closeFd() calls then do nothing.
struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  int fds[2];
  // Tests spawn children from several threads at once. Without close-on-exec a sibling would
  // inherit these ends and hold them open, so an end of file, or a pipe without a reader, would
  // not come about. The dup2 in the child clears the flag on the copy it needs.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  return {fds[0], fds[1]};
}

// Resetting to -1 makes a second call harmless and lets out_ < 0 serve as the sign that the stream
// is closed.
void closeFd(int& fd) {
  if (fd >= 0) {
    close(fd);
    fd = -1;
  }
}

// A pseudo-terminal whose slave end passes bytes through unchanged.
Pipe makeTerminal() {
  // O_NOCTTY, here and for the slave, keeps the terminal from becoming the controlling terminal of
  // the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    fail("posix_openpt");
  }
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    fail("grantpt");
  }
  const char* const name = ptsname(master);
  if (name == nullptr) {
    fail("ptsname");
  }
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    fail("open pts");
  }
  termios mode{};
  if (tcgetattr(slave, &mode) != 0) {
    fail("tcgetattr");
  }
  cfmakeraw(&mode);
  if (tcsetattr(slave, TCSANOW, &mode) != 0) {
    fail("tcsetattr");
  }
  // The master takes the reading place and the slave the writing place, so the constructor treats
  // a terminal just like a pipe.
  return {master, slave};
}

class SpawnSetup {
 public:
  SpawnSetup() {
    check(posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init");
    check(posix_spawnattr_init(&attributes_), "posix_spawnattr_init");
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  SpawnSetup(SpawnSetup&&) = delete;
  SpawnSetup& operator=(SpawnSetup&&) = delete;
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  void dup(int from, int to) {
    check(posix_spawn_file_actions_adddup2(&actions_, from, to), "adddup2");
  }
  void open(int to, const char* path, int flags) {
    check(posix_spawn_file_actions_addopen(&actions_, to, path, flags, 0), "addopen");
  }

  // A process group of its own, so that an interrupt reaches every process
  // of the program and nothing of the test; the signals that the program
  // handles itself start at their defaults and unblocked, whatever the test
  // binary inherited.
  void ownGroupWithDefaultSignals() {
    // Group 0 makes the child the leader of a new group whose id is its own pid; interrupt() and
    // killGroup() rely on this when they signal -pid_.
    check(posix_spawnattr_setpgroup(&attributes_, 0), "setpgroup");
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGPIPE, SIGHUP, SIGTERM, SIGQUIT}) {
      sigaddset(&defaults, signal);
    }
    check(posix_spawnattr_setsigdefault(&attributes_, &defaults), "setsigdefault");
    sigset_t none;
    sigemptyset(&none);
    check(posix_spawnattr_setsigmask(&attributes_, &none), "setsigmask");
    // An attribute set above has no effect unless its flag is given here.
    check(posix_spawnattr_setflags(
              &attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
          "setflags");
  }

  // The argv entries borrow the strings in `words`, which must hold at least one word. That first
  // word is looked up in PATH, and the child gets the test's own environment.
  pid_t spawn(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    check(posix_spawnp(&pid, argv[0], &actions_, &attributes_, argv.data(), environ),
          "posix_spawnp");
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

}  // namespace

void setCommand(std::vector<std::string> words) { commandStore() = std::move(words); }

const std::vector<std::string>& command() { return commandStore(); }

std::string programName() {
  if (command().empty()) {
    return {};
  }
  const std::string& path = command().back();
  // Both separators count, since an emulated program may have a Windows path: `C:\b\prog.exe`
  // gives `prog.exe`.
  const std::size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}

bool emulated() {
  const char* const value = std::getenv("FILA_BLACKBOX_EMULATED");
  // Unset, empty and "0" mean no; any other value, even "no", means yes.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as FFFFFFE9; through
    // unsigned char it gives \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      // The real line break after the visible \n keeps long output readable in a message.
      // Backslashes are doubled below, so a literal backslash followed by n cannot be mistaken for
      // a line end.
      text += "\\n\n";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
  if (outcome.hung) {
    os << "hung, killed by the guard; ";
  }
  if (outcome.exited) {
    os << "exit status " << outcome.status;
  } else {
    os << "killed by signal " << outcome.signal;
  }
  os << " after " << std::chrono::duration_cast<std::chrono::milliseconds>(outcome.elapsed).count()
     << " ms\n"
     << "--- stdout ---\n"
     << escaped(outcome.out) << "\n--- stderr ---\n"
     << escaped(outcome.err) << "\n---";
  return os;
}

Process::Process(const Options& options) {
  SpawnSetup setup;
  setup.ownGroupWithDefaultSignals();

  Pipe in;
  if (options.stdinKind == Input::kPipe) {
    in = makePipe();
    setup.dup(in.read, STDIN_FILENO);
  } else {
    setup.open(STDIN_FILENO, "/dev/null", O_WRONLY);
  }

  Pipe out;
  switch (options.stdoutKind) {
    case Output::kPipe:
      out = makePipe();
      setup.dup(out.write, STDOUT_FILENO);
      break;
    case Output::kTerminal:
      out = makeTerminal();
      setup.dup(out.write, STDOUT_FILENO);
      break;
    case Output::kFull:
      setup.open(STDOUT_FILENO, "/dev/full", O_WRONLY);
      break;
    case Output::kNoReader:
      out = makePipe();
      closeFd(out.read);
      setup.dup(out.write, STDOUT_FILENO);
      break;
  }

  Pipe err;
  if (options.errorIntoOutput) {
    // File actions run in the order they were added, so standard output is already in place when
    // it is copied here. err stays at -1 and errBytes_ stays empty.
    setup.dup(STDOUT_FILENO, STDERR_FILENO);
  } else {
    err = makePipe();
    setup.dup(err.write, STDERR_FILENO);
  }

  start_ = Clock::now();
  guard_ = start_ + kGuard;
  pid_ = setup.spawn(options.command.empty() ? command() : options.command);

  // The parent must drop the child's ends: while it held a write end, the reader would never see
  // the end of the output.
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  input_ = in.write;
  out_ = out.read;
  err_ = err.read;
  // Started before the input is written: a child that blocks on a full output pipe would stop
  // reading, and a large input would then block write() too.
  reader_ = std::thread([this] { readOutput(); });

  if (!options.input.empty()) {
    write(options.input);
  }
  if (!options.keepInputOpen) {
    closeInput();
  }
}

Process::~Process() {
  // After finish() the child is reaped and the reader joined, so little is left to do. Otherwise,
  // as when a failed assertion leaves the test early, the child is killed and reaped before the
  // reader is told to stop.
  if (!reap(false)) {
    killGroup();
    reap(true);
  }
  closeInput();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopReader_ = true;
  }
  if (reader_.joinable()) {
    reader_.join();
  }
}

// Repeats after partial writes until all bytes are in the pipe. A vanished reader shows up as an
// error return only while SIGPIPE is ignored or blocked in the test process.
void Process::write(std::string_view bytes) {
  while (input_ >= 0 && !bytes.empty()) {
    const ssize_t written = ::write(input_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      // The program has gone or closed its input: what it did not read is
      // what the test looks at.
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void Process::closeInput() { closeFd(input_); }

bool Process::waitUntilInputConsumed() {
  while (Clock::now() < guard_) {
    int pending = 0;
    // On Linux FIONREAD on the write end gives the bytes still unread in the pipe. This is checked
    // before running(), so a program that read everything and then ended counts as having consumed
    // it.
    if (input_ < 0 || ioctl(input_, FIONREAD, &pending) != 0 || pending == 0) {
      return true;
    }
    if (!running()) {
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

std::size_t Process::inputLeft() {
  int pending = 0;
  if (input_ < 0 || ioctl(input_, FIONREAD, &pending) != 0) {
    return 0;
  }
  return static_cast<std::size_t>(pending);
}

bool Process::waitUntilInputLeft(std::size_t count) {
  while (Clock::now() < guard_) {
    // The match is exact: if the program reads past `count` between two polls, the wait goes on
    // until the program ends or the guard expires.
    if (inputLeft() == count) {
      return true;
    }
    if (!running()) {
      return false;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

bool Process::waitFor(const Ready& ready) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The wait also stops when the reader is done, so `ready` is asked again to tell success from
  // output that ended too soon. It runs with mutex_ held and must not call a method that locks it,
  // such as arrivalOf().
  return changed_.wait_until(lock, guard_, [&] {
    return ready(outBytes_, errBytes_) || readerDone_;
  }) && ready(outBytes_, errBytes_);
}

bool Process::waitForErrorLines(std::size_t count) {
  return waitFor([count](std::string_view, std::string_view err) {
    return static_cast<std::size_t>(std::count(err.begin(), err.end(), '\n')) >= count;
  });
}

bool Process::waitForOutputLines(std::string_view suffix, std::size_t count) {
  const std::string ending = std::string(suffix) + "\r\n";
  return waitFor([&ending, count](std::string_view out, std::string_view) {
    std::size_t found = 0;
    std::size_t lineStart = 0;
    // Each call scans the whole output anew. With suffix "b", the output "ab\r\nb\r\nb" counts two
    // lines; the unfinished tail is left out.
    for (std::size_t end = out.find("\r\n"); end != std::string_view::npos;
         end = out.find("\r\n", lineStart)) {
      const std::string_view line = out.substr(lineStart, end + 2 - lineStart);
      if (line.size() >= ending.size() && line.substr(line.size() - ending.size()) == ending) {
        ++found;
      }
      lineStart = end + 2;
    }
    return found >= count;
  });
}

bool Process::running() { return !reap(false); }

void Process::interrupt() {
  // Once reaped, the pid may belong to another process, so no signal is sent any more.
  if (!reaped_) {
    kill(-pid_, SIGINT);
  }
}

void Process::closeOutputReader() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The reader thread may be polling out_, so it is asked to close the descriptor itself. The wait
  // makes sure that this has happened before the test goes on.
  dropOut_ = true;
  changed_.wait_until(lock, guard_, [this] { return out_ < 0; });
}

Clock::time_point Process::arrivalOf(std::size_t offset) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Chunk ends are cumulative: after reads of 100 and 50 bytes they are 100 and 150. Offset 100
  // falls in the second chunk, and offset 150 has not arrived, which gives the maximum time.
  for (const Chunk& chunk : chunks_) {
    if (offset < chunk.end) {
      return chunk.time;
    }
  }
  return Clock::time_point::max();
}

Outcome Process::finish() {
  // The input stays open until the end: an end of input that came while an
  // interrupt is on its way would let the program read on meanwhile.
  Outcome outcome;
  while (!reap(false)) {
    if (Clock::now() >= guard_) {
      outcome.hung = true;
      killGroup();
      reap(true);
      break;
    }
    std::this_thread::sleep_for(kPollStep);
  }
  closeInput();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // A child that ends at 10 s gets until 12 s to drain, one that ends at 59 s only until the
    // guard at 60 s; after a guard kill there is no wait at all.
    changed_.wait_until(lock, std::min(guard_, Clock::now() + kDrainAfterEnd),
                        [this] { return readerDone_; });
    stopReader_ = true;
  }
  // After the join the captured bytes can be read without the lock. A second finish() would throw
  // here, as the thread is no longer joinable.
  reader_.join();
  outcome.out = outBytes_;
  outcome.err = errBytes_;
  outcome.elapsed = end_ - start_;
  if (WIFEXITED(waitStatus_)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(waitStatus_);
  } else if (WIFSIGNALED(waitStatus_)) {
    outcome.signal = WTERMSIG(waitStatus_);
  }
  return outcome;
}

void Process::readOutput() {
  char buffer[65536];
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopReader_ && (out_ >= 0 || err_ >= 0)) {
    if (dropOut_ && out_ >= 0) {
      closeFd(out_);
      changed_.notify_all();
      continue;
    }
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // The lock is released during poll so that waiting tests can look at the output. The 20 ms
    // limit bounds how long a stop or drop request goes unnoticed; poll skips descriptors that are
    // -1.
    lock.unlock();
    const int ready = poll(fds, 2, 20);
    lock.lock();
    if (ready <= 0) {
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? out_ : err_;
      // dropOut_ is checked again because it may have been set while the lock was free; what is
      // then still unread is discarded.
      if (fd < 0 || fds[i].revents == 0 || (i == 0 && dropOut_)) {
        continue;
      }
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count > 0) {
        std::string& bytes = i == 0 ? outBytes_ : errBytes_;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (i == 0) {
          chunks_.push_back({outBytes_.size(), Clock::now()});
        }
      } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file; a terminal whose last writer has gone says EIO.
        closeFd(fd);
      }
    }
    changed_.notify_all();
  }
  closeFd(out_);
  closeFd(err_);
  // Set after both descriptors are closed, so that waits for more output give up instead of
  // lasting until the guard.
  readerDone_ = true;
  changed_.notify_all();
}

bool Process::reap(bool block) {
  // A child can be waited for just once, so the result is kept and later calls answer from it. The
  // reader thread does not touch these fields, which is why no lock is taken.
  if (reaped_) {
    return true;
  }
  int status = 0;
  pid_t result = -1;
  do {
    result = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (result < 0 && errno == EINTR);
  if (result == pid_) {
    reaped_ = true;
    waitStatus_ = status;
    end_ = Clock::now();
    return true;
  }
  return false;
}

void Process::killGroup() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
  }
}

Outcome run(const Options& options) {
  // Wine 8 itself dies by SIGSEGV now and then when a process ends while
  // threads that it has just created are still starting (a Windows program
  // of a few lines that starts five threads and exits does it too). A fault
  // of the Windows program shows as its exit status under Wine, never as a
  // Unix signal, so such a death is the emulator's, and the run is made
  // again.
  constexpr int kTries = 3;
  for (int attempt = 1;; ++attempt) {
    Process process(options);
    Outcome outcome = process.finish();
    // Only an emulated run killed by SIGSEGV, and not by the guard, is repeated; the third attempt
    // is returned whatever its outcome.
    if (!emulated() || outcome.exited || outcome.hung || outcome.signal != SIGSEGV ||
        attempt == kTries) {
      return outcome;
    }
    std::cerr << "note: the emulator died by SIGSEGV; the run is made again\n";
  }
}

}  // namespace blackbox
