#include "sim/simulacao.hpp"

#include <memory>
#include <string>

#include "sim/caixa.hpp"
#include "sim/celulas.hpp"
#include "sim/chegada.hpp"
#include "sim/espera.hpp"

namespace sim {

namespace {

constexpr int numeroDeCaixas = 3;
constexpr std::int32_t primeiroCliente = 1;

}  // namespace

void simulaAtendimento(platform::Env& env) {
  env.writeLine("Digite o tamanho da fila");
  const std::string tamanhoFila = env.readLine();
  env.writeLine("Digite o numero maximo de clientes atendidos");
  const std::string maxAtendidos = env.readLine();

  // The workers hold the cells with the main thread, so that the cells stay
  // as long as the last thread that uses them.
  const auto atendidos = std::make_shared<CelulaAtendidos>(0);
  const auto fila = std::make_shared<CelulaFila>(Fila{});

  for (int caixa = 0; caixa < numeroDeCaixas; ++caixa) {
    env.startThread([fila, atendidos, maxAtendidos, &env] {
      caixaAtende(*fila, *atendidos, maxAtendidos, env);
    });
  }
  env.startThread(
      [fila, tamanhoFila, &env] { clienteChega(*fila, tamanhoFila, primeiroCliente, env); });

  loopInf(*atendidos, maxAtendidos);
  env.writeLine("Fim");
}

}  // namespace sim
