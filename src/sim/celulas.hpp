#pragma once

#include <cstdint>

#include "platform/shared_cell.hpp"
#include "sim/fila.hpp"

namespace sim {

// The two cells that the threads share: `fila` holds the Line and
// `atendidos` the served count.
using CelulaFila = platform::SharedCell<Fila>;
using CelulaAtendidos = platform::SharedCell<std::int32_t>;

}  // namespace sim
