// The figures of the whole program, each run a child process whose standard
// output is a terminal, as at an interactive console, where every line is
// written at once:
//   - whole runs with capacity 50 and maximum 30: wall time from the start
//     of the process to its end, and peak resident memory;
//   - the start: the time from the start of the process to the first byte
//     of its first prompt, over many runs that answer 0 and 0 to end at once.
// The whole runs come first, so that getrusage(RUSAGE_CHILDREN), the largest
// of all children so far, is their figure alone.
//
//   fila_run_bench [--smoke] [path of the program]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

struct Child {
  pid_t pid = -1;
  int input = -1;     // the write end of the child's standard input
  int terminal = -1;  // the master side of the child's standard output
  Clock::time_point started;
};

struct Ended {
  int status = 0;
  rusage usage{};
  Clock::time_point ended;
  std::string output;
};

Child spawn(const char* program, std::vector<std::string> arguments = {"fila"}) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    die("posix_openpt");
  }
  if (fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
    die("fcntl");
  }
  const char* const name = ptsname(master);
  if (name == nullptr) {
    die("ptsname");
  }
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    die("open terminal");
  }
  // The program's "\r\n" as written, without the terminal's "\n" to "\r\n".
  termios mode{};
  if (tcgetattr(slave, &mode) != 0) {
    die("tcgetattr");
  }
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (tcsetattr(slave, TCSANOW, &mode) != 0) {
    die("tcsetattr");
  }
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    die("pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  Child child;
  child.started = Clock::now();
  const int failed = posix_spawn(&child.pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    errno = failed;
    die(program);
  }
  close(slave);
  close(input[0]);
  child.input = input[1];
  child.terminal = master;
  return child;
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      die("write");
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads what the terminal has, waiting for at least one byte; false once
// every holder of the other side has closed it.
bool readSome(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // EIO on Linux once the child has gone.
    return false;
  }
}

Ended finish(Child& child, std::string output) {
  if (child.input >= 0) {
    close(child.input);
    child.input = -1;
  }
  while (readSome(child.terminal, output)) {
  }
  Ended ended;
  if (wait4(child.pid, &ended.status, 0, &ended.usage) != child.pid) {
    die("wait4");
  }
  ended.ended = Clock::now();
  close(child.terminal);
  ended.output = std::move(output);
  return ended;
}

bool endedWell(const Ended& ended) {
  return WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0 &&
         ended.output.starts_with("Digite o tamanho da fila\r\n") &&
         ended.output.find("\r\nFim\r\n") != std::string::npos;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++found;
  }
  return found;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

double percentile(std::vector<double> samples, double fraction) {
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(
      std::max(1.0, std::ceil(fraction * static_cast<double>(samples.size()))));
  return samples[std::min(rank, samples.size()) - 1U];
}

bool wholeRuns(const char* program, int runs, int maximum) {
  bool ok = true;
  std::vector<double> walls;
  for (int run = 0; run < runs; ++run) {
    Child child = spawn(program);
    writeAll(child.input, "50\n" + std::to_string(maximum) + "\n");
    const Ended ended = finish(child, {});
    const double wall = seconds(ended.ended - child.started);
    const double cpu =
        static_cast<double>(ended.usage.ru_utime.tv_sec + ended.usage.ru_stime.tv_sec) +
        static_cast<double>(ended.usage.ru_utime.tv_usec + ended.usage.ru_stime.tv_usec) / 1e6;
    const std::size_t served = count(ended.output, " clientes atendidos.\r\n");
    const std::size_t arrived = count(ended.output, ", cliente chegou.\r\n");
    // A cashier writes its line after it has put the count back, so the
    // lines of the last services may be cut off by the end of the process:
    // as many as there are cashiers.
    const bool well = endedWell(ended) && served + 3 >= static_cast<std::size_t>(maximum);
    ok = ok && well;
    walls.push_back(wall);
    std::printf(
        "whole run %d (capacity 50, maximum %d): wall %.3f s, cpu %.2f s, peak RSS %ld KiB, "
        "%zu served, %zu arrived%s\n",
        run + 1, maximum, wall, cpu, ended.usage.ru_maxrss, served, arrived,
        well ? "" : "  <- ENDED BADLY");
  }
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  const double median = percentile(walls, 0.5);
  // One second per cycle of the three cashiers when each finds a client.
  const int cycles = (maximum + 2) / 3;
  std::printf(
      "whole runs: median wall %.3f s = %.4f x %d s; peak RSS over them "
      "(getrusage RUSAGE_CHILDREN) %ld KiB = %.2f MiB (goal < 4 MiB: %s)\n",
      median, median / cycles, cycles, children.ru_maxrss,
      static_cast<double>(children.ru_maxrss) / 1024.0,
      children.ru_maxrss < 4 * 1024 ? "met" : "MISSED");
  return ok;
}

bool starts(const char* program, int runs) {
  bool ok = true;
  std::vector<double> latencies;
  for (int run = 0; run < runs; ++run) {
    Child child = spawn(program);
    std::string output;
    if (!readSome(child.terminal, output)) {
      die("no prompt");
    }
    latencies.push_back(seconds(Clock::now() - child.started) * 1e3);
    writeAll(child.input, "0\n0\n");
    const Ended ended = finish(child, std::move(output));
    ok = ok && endedWell(ended);
  }
  std::printf(
      "start to first prompt, %d runs: median %.3f ms, p90 %.3f ms, p99 %.3f ms, min %.3f ms%s\n",
      runs, percentile(latencies, 0.5), percentile(latencies, 0.9), percentile(latencies, 0.99),
      percentile(latencies, 0.0), ok ? "" : "  <- A RUN ENDED BADLY");
  return ok;
}

// The same measure for a program that does nothing but write one line: the
// part of the start that is the system's creation of a process.
void controlStarts(int runs) {
  const char* const echo = "/bin/echo";
  if (access(echo, X_OK) != 0) {
    return;
  }
  std::vector<double> latencies;
  for (int run = 0; run < runs; ++run) {
    Child child = spawn(echo, {"echo", "Digite"});
    std::string output;
    if (!readSome(child.terminal, output)) {
      die("no output from echo");
    }
    latencies.push_back(seconds(Clock::now() - child.started) * 1e3);
    finish(child, std::move(output));
  }
  std::printf("control, %s to its first byte, %d runs: median %.3f ms, p99 %.3f ms\n", echo, runs,
              percentile(latencies, 0.5), percentile(latencies, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  const char* program = FILA_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--smoke") {
      smoke = true;
    } else {
      program = argv[i];
    }
  }
  // A child that has gone must not end this process at its next write.
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("program: %s\n", program);
  const bool runsOk = wholeRuns(program, smoke ? 1 : 3, smoke ? 3 : 30);
  const bool startsOk = starts(program, smoke ? 5 : 300);
  controlStarts(smoke ? 5 : 300);
  return runsOk && startsOk ? 0 : 1;
}
