/*
 * Draws integers from one engine that all threads share: the first uniformInt call builds and
 * seeds it, and each draw then advances it under its mutex.
 */
#include "platform/random.hpp"

#include <chrono>
#include <mutex>
#include <random>

#include "platform/process_os.hpp"

namespace platform::random {

namespace {

struct Generator {
  Generator() {
    const auto timeOfDay = std::chrono::system_clock::now().time_since_epoch().count();
    const std::uint64_t processorTime = process_os::processorTimeUsed();
    // seed_seq keeps 32 bits per element, so each 64-bit value goes in as two halves.
    std::seed_seq seed{static_cast<std::uint32_t>(timeOfDay),
                       static_cast<std::uint32_t>(static_cast<std::uint64_t>(timeOfDay) >> 32U),
                       static_cast<std::uint32_t>(processorTime),
                       static_cast<std::uint32_t>(processorTime >> 32U)};
    engine.seed(seed);
  }

  std::mutex mutex;
  std::mt19937 engine;
};

Generator& generator() {
  // Never destroyed: the arrival thread may draw while the process ends.
  static auto* const instance = new Generator;
  return *instance;
}

}  // namespace

std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest) {
  Generator& shared = generator();
  // Needs lowest <= highest, or the behaviour is undefined.
  std::uniform_int_distribution<std::int32_t> distribution(lowest, highest);
  // A draw changes the engine's state, so two unlocked draws would race.
  const std::lock_guard<std::mutex> lock(shared.mutex);
  return distribution(shared.engine);
}

}  // namespace platform::random
