#include "sim/caixa.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "acesso_fila.hpp"
#include "fake_env.hpp"
#include "sim/inteiro.hpp"

namespace {

using sim::AcessoDeTeste;
using sim::caixaAtende;
using sim::CelulaAtendidos;
using sim::CelulaFila;
using sim::Fila;
using testing_support::FakeEnv;

// Runs `action` on a thread of its own and waits for it, so that a test
// that would hang on a cell fails instead; the deadline only guards
// against a hang.
template <typename Action>
void semTravar(Action action) {
  auto done = std::async(std::launch::async, action);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "blocked on a cell";
  done.get();
}

TEST(CaixaAtende, ServesOneClientEachCycleFromTheFront) {
  FakeEnv env;
  CelulaFila fila(AcessoDeTeste::sequencia(3));
  CelulaAtendidos atendidos(0);
  int ciclo = 0;
  env.onSleep = [&](std::int64_t microsegundos) {
    EXPECT_EQ(microsegundos, 1'000'000);
    // Before cycle k, the k - 1 earlier cycles have each served one client.
    const int servidos = std::min(ciclo++, 3);
    EXPECT_EQ(atendidos.read(), servidos);
    EXPECT_EQ(env.lines().size(), static_cast<std::size_t>(servidos));
    EXPECT_EQ(sim::comprimento(fila.read()), 3 - servidos);
    if (ciclo == 6) {
      throw FakeEnv::Stopped{};
    }
  };
  EXPECT_THROW(caixaAtende(fila, atendidos, "10", env), FakeEnv::Stopped);
  EXPECT_EQ(env.lines(), (std::vector<std::string>{"1 clientes atendidos.", "2 clientes atendidos.",
                                                   "3 clientes atendidos."}));
  // Two cycles found the Line empty and left everything as it was.
  EXPECT_EQ(atendidos.read(), 3);
  EXPECT_EQ(sim::comprimento(fila.read()), 0);
}

struct Fim {
  std::int32_t contagem;
  const char* maximo;
};

class CaixaTermina : public testing::TestWithParam<Fim> {};

TEST_P(CaixaTermina, OnACountAtOrAboveTheMaximumWithoutTouchingTheLine) {
  FakeEnv env;
  CelulaFila fila(AcessoDeTeste::sequencia(2));
  CelulaAtendidos atendidos(GetParam().contagem);
  // Held by the test: a cashier that took the Line would wait for ever.
  const Fila linha = fila.take();
  semTravar([&] { caixaAtende(fila, atendidos, GetParam().maximo, env); });
  EXPECT_EQ(env.sleeps().size(), 1U);
  EXPECT_TRUE(env.lines().empty());
  semTravar([&] { EXPECT_EQ(atendidos.read(), GetParam().contagem); });
  fila.put(linha);
}

INSTANTIATE_TEST_SUITE_P(Tabela, CaixaTermina,
                         testing::Values(Fim{5, "5"}, Fim{7, "5"}, Fim{0, "0"}, Fim{0, "-3"},
                                         Fim{0, " ( -0x10 ) "}, Fim{INT32_MIN, "-2147483648"}));

struct Sobreposicao {
  std::int32_t contagemLida;
  const char* maximo;
};

class CaixasSobrepostos : public testing::TestWithParam<Sobreposicao> {};

TEST_P(CaixasSobrepostos, EachServeAndTheCountsRunOnPastTheMaximum) {
  // Three cashiers read the same count, one below the maximum, while the
  // Line holds three clients. Each of them serves, so the count goes two
  // past the maximum (wrapping after the largest value), and each count is
  // written once. Whether all three read before any serves depends on
  // scheduling, so the test tries again until that happens, checking the
  // counts every time.
  const std::int32_t lida = GetParam().contagemLida;
  std::vector<std::string> esperadas;
  for (std::int32_t contagem = sim::maisUm(lida); esperadas.size() < 3;
       contagem = sim::maisUm(contagem)) {
    esperadas.push_back(std::to_string(contagem) + " clientes atendidos.");
  }
  bool todosServiram = false;
  for (int tentativa = 0; tentativa < 20 && !todosServiram; ++tentativa) {
    FakeEnv env;
    CelulaFila fila(AcessoDeTeste::sequencia(3));
    CelulaAtendidos atendidos(lida);
    std::barrier acordam(3);
    std::atomic<int> sonos{0};
    env.onSleep = [&](std::int64_t) {
      if (sonos.fetch_add(1) >= 3) {
        throw FakeEnv::Stopped{};
      }
      acordam.arrive_and_wait();
    };
    {
      // Holding the Line keeps every cashier from serving until all three
      // have had time to read the count.
      Fila linha = fila.take();
      for (int caixa = 0; caixa < 3; ++caixa) {
        env.startThread([&] { caixaAtende(fila, atendidos, GetParam().maximo, env); });
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      fila.put(std::move(linha));
    }
    env.joinAll();
    std::vector<std::string> linhas = env.lines();
    // Lines come out in any order: put them in the order of their counts.
    const auto posicao = [&esperadas](const std::string& linha) {
      return std::find(esperadas.begin(), esperadas.end(), linha) - esperadas.begin();
    };
    std::sort(linhas.begin(), linhas.end(), [&posicao](const std::string& a, const std::string& b) {
      return posicao(a) < posicao(b);
    });
    // However the reads fell, the counts written are the first ones after
    // the count read, each once, with no gap.
    ASSERT_GE(linhas.size(), 1U);
    ASSERT_LE(linhas.size(), 3U);
    EXPECT_TRUE(std::equal(linhas.begin(), linhas.end(), esperadas.begin()));
    todosServiram = linhas.size() == 3;
    if (todosServiram) {
      EXPECT_EQ(atendidos.read(), sim::maisUm(sim::maisUm(sim::maisUm(lida))));
    }
  }
  EXPECT_TRUE(todosServiram);
}

INSTANTIATE_TEST_SUITE_P(Tabela, CaixasSobrepostos,
                         testing::Values(Sobreposicao{4, "5"},
                                         Sobreposicao{INT32_MAX - 1, "2147483647"}));

}  // namespace
