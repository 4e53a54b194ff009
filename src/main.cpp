#include <exception>

#include "platform/env.hpp"
#include "platform/process.hpp"
#include "sim/simulacao.hpp"

int main(int argc, char* argv[]) {
  try {
    platform::process::start(argc > 0 ? argv[0] : nullptr);
    sim::simulaAtendimento(platform::Env::standard());
  } catch (const std::exception& error) {
    platform::process::fail(error.what());
  }
  // The workers may still run: the process ends here without destroying
  // anything that they use.
  platform::process::finish();
}
