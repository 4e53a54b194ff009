#pragma once

#include <cstdint>
#include <string>

#include "platform/env.hpp"
#include "sim/celulas.hpp"

namespace sim {

// The bounds, both included, of the interval drawn before every arrival.
inline constexpr std::int32_t menorIntervalo = 50'000;
inline constexpr std::int32_t maiorIntervalo = 500'000;

// The arrival thread: each cycle sleeps a random interval, then admits
// client `numeroCliente` at the back of the Line if it holds fewer clients
// than the capacity, or turns the arrival away without trace. Never returns;
// a capacity text that is no integer ends it with a platform::Error, after
// the Line has been put back unchanged. `tamanhoFila` is the text as typed;
// it is converted at the first comparison.
[[noreturn]] void clienteChega(CelulaFila& fila, const std::string& tamanhoFila,
                               std::int32_t numeroCliente, platform::Env& env);

}  // namespace sim
