#include "sim/caixa.hpp"

#include <optional>
#include <utility>

#include "platform/parse_int.hpp"
#include "sim/inteiro.hpp"

namespace sim {

namespace {

// Serves the front client of `linha`, which this thread took from `fila`
// and which holds at least one client. The one nested hold of the program:
// `fila`, then `atendidos`, given back in the opposite order.
void atendeCliente(CelulaFila& fila, const Fila& linha, CelulaAtendidos& atendidos,
                   platform::Env& env) {
  const std::int32_t novaContagem = maisUm(atendidos.take());
  atendidos.put(novaContagem);
  fila.put(removeFila(linha));
  env.writeLine(decimal(novaContagem) + " clientes atendidos.");
}

}  // namespace

void caixaAtende(CelulaFila& fila, CelulaAtendidos& atendidos, const std::string& maxAtendidos,
                 platform::Env& env) {
  std::optional<std::int32_t> maximo;
  for (;;) {
    env.sleepForMicroseconds(esperaDoCaixa);
    const std::int32_t contagem = atendidos.read();
    if (!maximo) {
      maximo = platform::toInt32(maxAtendidos);
    }
    if (contagem >= *maximo) {
      return;
    }
    Fila linha = fila.take();
    if (comprimento(linha) > 0) {
      atendeCliente(fila, linha, atendidos, env);
    } else {
      fila.put(std::move(linha));
    }
  }
}

}  // namespace sim
