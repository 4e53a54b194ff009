// Whole simulations with the threads' order shaken from run to run: the
// sleeps are short random real sleeps, so that the cashiers, the arrival
// thread and the main thread's wait meet at the cells in ever different
// orders. After every run the captured lines must show each count once and
// the arrivals without gaps; while it runs, the Line must never outgrow its
// capacity.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jitter_env.hpp"
#include "sim/caixa.hpp"
#include "sim/celulas.hpp"
#include "sim/chegada.hpp"
#include "sim/espera.hpp"
#include "sim/fila.hpp"
#include "sim/simulacao.hpp"
#include "watchdog.hpp"

namespace {

using stress::JitterEnv;
using stress::Ritmo;

constexpr int kCaixas = 3;
constexpr std::string_view kSufixoAtendidos = " clientes atendidos.";
constexpr std::string_view kSufixoChegou = ", cliente chegou.";

// The number in front of `sufixo` in `linha`, if the line is of that form.
std::optional<std::int32_t> numeroAntes(std::string_view linha, std::string_view sufixo) {
  if (!linha.ends_with(sufixo)) {
    return std::nullopt;
  }
  const std::string_view numero = linha.substr(0, linha.size() - sufixo.size());
  std::int32_t valor = 0;
  const auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
  if (erro != std::errc{} || fim != numero.data() + numero.size() || numero.empty()) {
    return std::nullopt;
  }
  return valor;
}

// What the lines of a run show, and what in them is out of place.
struct Relato {
  std::vector<std::int32_t> contagens;  // of the service lines, sorted
  std::vector<std::int32_t> chegadas;   // of the arrival lines, as written
  std::vector<std::string> estranhas;   // lines of neither form
};

Relato relatoDe(const std::vector<std::string>& linhas) {
  Relato relato;
  for (const std::string& linha : linhas) {
    if (const auto contagem = numeroAntes(linha, kSufixoAtendidos)) {
      relato.contagens.push_back(*contagem);
    } else if (const auto chegada = numeroAntes(linha, kSufixoChegou)) {
      relato.chegadas.push_back(*chegada);
    } else {
      relato.estranhas.push_back(linha);
    }
  }
  std::sort(relato.contagens.begin(), relato.contagens.end());
  return relato;
}

// 1, 2, ... `quantos`.
std::vector<std::int32_t> deUmAte(std::int32_t quantos) {
  std::vector<std::int32_t> numeros;
  for (std::int32_t n = 1; n <= quantos; ++n) {
    numeros.push_back(n);
  }
  return numeros;
}

// The checks that every run must pass once all its threads have ended:
// every cashier has written each of its lines, so the counts are exactly
// 1 .. `contagemFinal` and the arrivals 1 .. their number, in order. A
// cashier may have read a count below the maximum just before another one
// reached it, so up to two services may follow the one that reached it.
void confereFim(const JitterEnv& env, const Relato& relato, std::int32_t maximo,
                std::int32_t contagemFinal) {
  EXPECT_EQ(env.errors(), std::vector<std::string>{});
  EXPECT_EQ(env.badDraws(), 0) << "a draw outside the arrival interval's bounds";
  EXPECT_EQ(env.badSleeps(), 0) << "a sleep of another length than the cycle's";
  EXPECT_EQ(env.threadsReturned(), kCaixas) << "each cashier ends by itself";
  EXPECT_EQ(env.threadsStopped(), 1) << "only the arrival thread goes on";
  if (maximo <= 0) {
    EXPECT_EQ(contagemFinal, 0);
  } else {
    EXPECT_GE(contagemFinal, maximo);
    EXPECT_LE(contagemFinal, maximo + kCaixas - 1);
  }
  EXPECT_EQ(relato.contagens, deUmAte(contagemFinal));
  EXPECT_EQ(relato.chegadas, deUmAte(static_cast<std::int32_t>(relato.chegadas.size())));
  EXPECT_GE(relato.chegadas.size(), static_cast<std::size_t>(contagemFinal))
      << "a client served who never arrived";
  EXPECT_EQ(relato.estranhas, std::vector<std::string>{});
}

std::string descreve(std::int32_t capacidade, std::int32_t maximo, Ritmo ritmo) {
  return "capacity " + std::to_string(capacidade) + ", maximum " + std::to_string(maximo) +
         ", pauses up to " + std::to_string(ritmo.caixa) + " us (cashiers) and " +
         std::to_string(ritmo.chegada) + " us (arrival)";
}

struct Figuras {
  int corridas = 0;
  std::int64_t ciclosDeCaixa = 0;
  std::int64_t ciclosDeChegada = 0;
  std::int64_t atendidos = 0;
  int corridasQueEncheram = 0;
};

void mostra(const char* que, const Figuras& figuras) {
  std::cout << "[ figures  ] " << que << ": " << figuras.corridas << " runs, "
            << figuras.ciclosDeCaixa << " cashier cycles, " << figuras.ciclosDeChegada
            << " arrival cycles, " << figuras.atendidos << " clients served\n";
}

// The three cashier loops and the arrival loop on cells of the test's own,
// with the main thread's wait on this thread; at every sleep and after every
// line, the Line in `fila` is read and measured against the capacity.
void corridaDosLacos(std::int32_t capacidade, std::int32_t maximo, Ritmo ritmo, Figuras& figuras) {
  SCOPED_TRACE(descreve(capacidade, maximo, ritmo));
  const std::string textoCapacidade = std::to_string(capacidade);
  const std::string textoMaximo = std::to_string(maximo);
  sim::CelulaFila fila{sim::Fila{}};
  sim::CelulaAtendidos atendidos(0);
  std::atomic<std::int32_t> maiorComprimento{0};
  std::atomic<int> excessos{0};
  {
    // Declared after the cells, so that its threads are joined before the
    // cells go, whatever happens.
    JitterEnv env(ritmo);
    env.checkpoint = [&] {
      const std::int32_t comprimento = sim::comprimento(fila.read());
      if (comprimento > capacidade) {
        excessos.fetch_add(1);
      }
      std::int32_t visto = maiorComprimento.load();
      while (comprimento > visto && !maiorComprimento.compare_exchange_weak(visto, comprimento)) {
      }
    };
    for (int caixa = 0; caixa < kCaixas; ++caixa) {
      env.startThread([&] { sim::caixaAtende(fila, atendidos, textoMaximo, env); });
    }
    env.startThread([&] { sim::clienteChega(fila, textoCapacidade, 1, env); });

    sim::loopInf(atendidos, textoMaximo);
    const std::int32_t contagemAoFimDaEspera = atendidos.read();
    // The arrival thread goes on until the cashiers have ended, as it does
    // in the program, so that a wait that ended too early shows in the
    // counts instead of leaving the cashiers without clients.
    env.awaitReturned(kCaixas);
    env.endRun();
    env.joinAll();

    const std::int32_t contagemFinal = atendidos.read();
    EXPECT_GE(contagemAoFimDaEspera, maximo) << "the wait returned before the maximum";
    EXPECT_LE(contagemAoFimDaEspera, contagemFinal);
    const Relato relato = relatoDe(env.lines());
    confereFim(env, relato, maximo, contagemFinal);
    EXPECT_EQ(excessos.load(), 0) << "the Line held more clients than the capacity";
    const std::int32_t restantes = sim::comprimento(fila.read());
    EXPECT_EQ(static_cast<std::size_t>(restantes) + static_cast<std::size_t>(contagemFinal),
              relato.chegadas.size())
        << "admitted clients neither served nor waiting";
    EXPECT_LE(restantes, capacidade);

    ++figuras.corridas;
    figuras.ciclosDeCaixa += env.cashierCycles();
    figuras.ciclosDeChegada += env.arrivalCycles();
    figuras.atendidos += contagemFinal;
    figuras.corridasQueEncheram += maiorComprimento.load() == capacidade ? 1 : 0;
  }
}

TEST(Interleavings, CashierAndArrivalLoopsKeepCountsArrivalsAndCapacity) {
  stress::Watchdog watchdog(std::chrono::seconds(60));
  // Cashiers and arrivals at the same pace, cashiers far faster (the Line
  // stays short and the cashiers race for each client), arrivals far faster
  // (the Line stays full and arrivals are turned away), and all of them
  // meeting as closely as yields and the shortest sleeps let them.
  const std::vector<Ritmo> ritmos = {{200, 200}, {40, 400}, {400, 40}, {10, 10}};
  // Capacity 1 and maxima below the number of cashiers, where two cashiers
  // can pass the comparison with the maximum together.
  const std::vector<std::int32_t> capacidades = {1, 2, 3, 8, 50};
  const std::vector<std::int32_t> maximos = {1, 2, 3, 4, 17, 120};
  // Each pair of capacity and maximum is run several times over, in new
  // interleavings each time.
  constexpr int kRodadas = 3;
  Figuras figuras;
  for (int rodada = 0; rodada < kRodadas; ++rodada) {
    for (const Ritmo ritmo : ritmos) {
      for (const std::int32_t capacidade : capacidades) {
        for (const std::int32_t maximo : maximos) {
          watchdog.describe(descreve(capacidade, maximo, ritmo));
          corridaDosLacos(capacidade, maximo, ritmo, figuras);
        }
      }
    }
  }
  mostra("loops", figuras);
  std::cout << "[ figures  ] runs with the Line found full at some check: "
            << figuras.corridasQueEncheram << "\n";
  EXPECT_GE(figuras.ciclosDeCaixa, 10'000);
  // The capacity check had something to catch: in some runs the Line was
  // full when it was looked at.
  EXPECT_GT(figuras.corridasQueEncheram, 0);
}

struct CasoSimulacao {
  std::string capacidade;
  std::string maximo;
  std::int32_t valorDoMaximo;
};

// The whole main-thread run, prompts and "Fim" included, with the texts as
// typed. Its cells are out of the test's reach, so the checks are those of
// the lines.
TEST(Interleavings, WholeSimulationEndsAtTheMaximumWithEveryCountOnce) {
  stress::Watchdog watchdog(std::chrono::seconds(60));
  const std::vector<CasoSimulacao> casos = {
      {"1", "1", 1},       {"1", "2", 2},   {" ( 2 ) ", "0x5", 5},  {"3", " ( -0 ) ", 0},
      {"0o3", "(-3)", -3}, {"1", "30", 30}, {"0x10", "((80))", 80}, {"4", "3", 3},
  };
  const std::vector<Ritmo> ritmos = {{200, 200}, {40, 400}, {400, 40}, {10, 10}};
  constexpr int kRodadas = 3;
  Figuras figuras;
  for (int rodada = 0; rodada < kRodadas * static_cast<int>(ritmos.size()); ++rodada) {
    const Ritmo ritmo = ritmos[static_cast<std::size_t>(rodada) % ritmos.size()];
    for (const CasoSimulacao& caso : casos) {
      const std::string descricao =
          "capacity \"" + caso.capacidade + "\", maximum \"" + caso.maximo + "\", pauses up to " +
          std::to_string(ritmo.caixa) + "/" + std::to_string(ritmo.chegada) + " us";
      SCOPED_TRACE(descricao);
      watchdog.describe(descricao);
      JitterEnv env(ritmo, {caso.capacidade, caso.maximo});
      sim::simulaAtendimento(env);
      env.awaitReturned(kCaixas);
      env.endRun();
      env.joinAll();

      const std::vector<std::string> linhas = env.lines();
      ASSERT_GE(linhas.size(), 3U);
      EXPECT_EQ(linhas[0], "Digite o tamanho da fila");
      EXPECT_EQ(linhas[1], "Digite o numero maximo de clientes atendidos");
      EXPECT_EQ(env.linesRead(), 2U);
      std::vector<std::string> trabalho(linhas.begin() + 2, linhas.end());
      const auto fim = std::find(trabalho.begin(), trabalho.end(), "Fim");
      ASSERT_NE(fim, trabalho.end());
      trabalho.erase(fim);
      const Relato relato = relatoDe(trabalho);
      const std::int32_t contagemFinal = static_cast<std::int32_t>(relato.contagens.size());
      confereFim(env, relato, caso.valorDoMaximo, contagemFinal);

      ++figuras.corridas;
      figuras.ciclosDeCaixa += env.cashierCycles();
      figuras.ciclosDeChegada += env.arrivalCycles();
      figuras.atendidos += contagemFinal;
    }
  }
  mostra("whole simulation", figuras);
}

}  // namespace
