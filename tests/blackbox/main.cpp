#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "harness.hpp"

// fila_blackbox [GoogleTest flags] -- COMMAND...
// COMMAND starts the program under test, for example `-- build/src/fila` or
// `-- wine build/windows/src/fila.exe`.
int main(int argc, char** argv) {
  int separator = 1;
  while (separator < argc && std::strcmp(argv[separator], "--") != 0) {
    ++separator;
  }
  if (separator + 1 >= argc) {
    std::cerr << "usage: " << argv[0] << " [gtest flags] -- command that starts fila\n";
    return 2;
  }
  blackbox::setCommand(std::vector<std::string>(argv + separator + 1, argv + argc));

  // Pipes made for a child must never land on 0, 1 or 2, where a spawn
  // would hand them on unchanged.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) {
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  // Writing to a child that has already ended is part of several tests.
  std::signal(SIGPIPE, SIG_IGN);

  int gtestArgc = separator;
  testing::InitGoogleTest(&gtestArgc, argv);
  return RUN_ALL_TESTS();
}
