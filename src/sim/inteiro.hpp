#pragma once

#include <cstdint>
#include <string>

namespace sim {

// One more than `valor` in signed 32-bit arithmetic that wraps: after the
// largest value comes the smallest.
constexpr std::int32_t maisUm(std::int32_t valor) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(valor) + 1U);
}

// `valor` in decimal: no leading zeros, no plus sign, a minus sign when
// negative.
inline std::string decimal(std::int32_t valor) { return std::to_string(valor); }

}  // namespace sim
