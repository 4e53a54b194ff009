#pragma once

#include <cstdint>
#include <string>

#include "platform/env.hpp"
#include "sim/celulas.hpp"

namespace sim {

// The sleep at the start of every cashier cycle.
inline constexpr std::int64_t esperaDoCaixa = 1'000'000;

// One cashier thread: each cycle sleeps, reads the served count and, while
// it is below the maximum, serves the client at the front of the Line, if
// there is one. Returns once it reads a count at or above the maximum.
// `maxAtendidos` is the text as typed; the cashier converts it itself, at its
// first comparison.
void caixaAtende(CelulaFila& fila, CelulaAtendidos& atendidos, const std::string& maxAtendidos,
                 platform::Env& env);

}  // namespace sim
