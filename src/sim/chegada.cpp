#include "sim/chegada.hpp"

#include <optional>
#include <utility>

#include "platform/parse_int.hpp"
#include "sim/inteiro.hpp"

namespace sim {

namespace {

// Admits client `numeroCliente` into `linha`, which this thread took from
// `fila` and which has room. The arrival line is written after `fila` is
// given back.
void admiteCliente(CelulaFila& fila, const Fila& linha, std::int32_t numeroCliente,
                   platform::Env& env) {
  fila.put(addFila(linha, numeroCliente));
  env.writeLine(decimal(numeroCliente) + ", cliente chegou.");
}

}  // namespace

void clienteChega(CelulaFila& fila, const std::string& tamanhoFila, std::int32_t numeroCliente,
                  platform::Env& env) {
  std::optional<std::int32_t> capacidade;
  for (;;) {
    env.sleepForMicroseconds(env.uniformInt(menorIntervalo, maiorIntervalo));
    Fila linha = fila.take();
    if (!capacidade) {
      capacidade = platform::parseInt32(tamanhoFila);
      if (!capacidade) {
        fila.put(std::move(linha));
        throw platform::notAnInteger(tamanhoFila);
      }
    }
    if (comprimento(linha) < *capacidade) {
      admiteCliente(fila, linha, numeroCliente, env);
      numeroCliente = maisUm(numeroCliente);
    } else {
      fila.put(std::move(linha));
    }
  }
}

}  // namespace sim
