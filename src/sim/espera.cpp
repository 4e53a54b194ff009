/*
 * Polls the served count through its shared cell until it reaches the maximum.
 */
#include "sim/espera.hpp"

#include <cstdint>

#include "platform/parse_int.hpp"

namespace sim {

void loopInf(CelulaAtendidos& atendidos, const std::string& maxAtendidos) {
  std::int32_t contagem = atendidos.read();
  const std::int32_t maximo = platform::toInt32(maxAtendidos);
  // With a maximum of 0, a first count of 0 already skips the loop.
  while (contagem < maximo) {
    contagem = atendidos.read();
  }
}

}  // namespace sim
