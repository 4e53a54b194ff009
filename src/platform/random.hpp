#pragma once

#include <cstdint>

namespace platform::random {

// An integer drawn uniformly from [lowest, highest], both included, from one
// process-wide generator. The generator is created at the first draw and
// seeded from the time of day and the processor time used so far.
std::int32_t uniformInt(std::int32_t lowest, std::int32_t highest);

}  // namespace platform::random
