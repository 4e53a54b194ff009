/*
 * Runs the arrival loop clienteChega against a FakeEnv and a Line cell. Most tests go through
 * chegadas, whose sleep hook counts the cycles and throws Stopped to break the loop; a test may
 * read or change the Line in that hook, because the loop does not hold it while it sleeps.
 * Admissions are then judged by the lines written and the numbers left in the cell. The invalid
 * capacities instead let the loop end by its own error, on a second thread.
 */
#include "sim/chegada.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "acesso_fila.hpp"
#include "fake_env.hpp"

namespace {

using sim::AcessoDeTeste;
using sim::CelulaFila;
using sim::clienteChega;
using sim::Fila;
using testing_support::FakeEnv;
using Numeros = std::vector<std::int32_t>;

// Runs the arrival loop on this thread for `ciclos` cycles: the sleep that
// would begin the next one ends it. `antesDoCiclo(k)` runs at the sleep of
// cycle k (from 1), outside any hold of the Line.
void chegadas(CelulaFila& fila, const std::string& capacidade, std::int32_t primeiro, int ciclos,
              FakeEnv& env, const std::function<void(int)>& antesDoCiclo = {}) {
  int ciclo = 0;
  env.onSleep = [&](std::int64_t) {
    // With `ciclos` at 3, sleeps 1 to 3 return and the fourth throws, so three cycles run in full
    // and the fourth draws its interval but admits nobody.
    if (++ciclo > ciclos) {
      throw FakeEnv::Stopped{};
    }
    if (antesDoCiclo) {
      antesDoCiclo(ciclo);
    }
  };
  EXPECT_THROW(clienteChega(fila, capacidade, primeiro, env), FakeEnv::Stopped);
}

std::vector<std::string> chegaram(const Numeros& numeros) {
  std::vector<std::string> linhas;
  for (const std::int32_t numero : numeros) {
    linhas.push_back(std::to_string(numero) + ", cliente chegou.");
  }
  return linhas;
}

TEST(ClienteChega, AdmitsUpToTheCapacityAndTurnsTheRestAwayWithoutAGap) {
  FakeEnv env;
  CelulaFila fila(Fila{});
  // Cycles 1-3 admit clients 1-3; 4-5 are turned away; before cycle 6 a
  // cashier serves client 1, so cycle 6 admits client 4.
  chegadas(fila, "3", 1, 7, env, [&](int ciclo) {
    if (ciclo == 6) {
      // The Line must be back before the hook returns: the loop takes it next on this same thread
      // and would wait for ever.
      fila.put(sim::removeFila(fila.take()));
    }
  });
  EXPECT_EQ(env.lines(), chegaram({1, 2, 3, 4}));
  EXPECT_EQ(AcessoDeTeste::numeros(fila.read()), (Numeros{2, 3, 4}));
}

TEST(ClienteChega, SleepsTheIntervalDrawnEachCycleFromTheWholeRange) {
  FakeEnv env;
  CelulaFila fila(Fila{});
  env.scriptDraws({50'000, 500'000, 123'456, 50'000});
  chegadas(fila, "1", 1, 4, env);
  // Four full cycles give five entries, since the sleep that throws is recorded too; its draw
  // comes after the scripted ones run out.
  EXPECT_EQ(env.sleeps(), (std::vector<std::int64_t>{50'000, 500'000, 123'456, 50'000, 50'000}));
  for (const auto& [menor, maior] : env.drawBounds()) {
    EXPECT_EQ(menor, 50'000);
    EXPECT_EQ(maior, 500'000);
  }
  EXPECT_EQ(env.drawBounds().size(), 5U);
}

TEST(ClienteChega, ATurnedAwayArrivalLeavesTheVeryLineItFound) {
  FakeEnv env;
  CelulaFila fila(AcessoDeTeste::sequencia(2));
  const Fila antes = fila.read();
  chegadas(fila, "2", 3, 3, env);
  EXPECT_TRUE(env.lines().empty());
  // Compares the chain itself, so a rebuilt Line holding the same 1 and 2 would fail.
  EXPECT_TRUE(AcessoDeTeste::mesmaCadeia(fila.read(), antes));
}

class CapacidadeSemLugar : public testing::TestWithParam<const char*> {};

TEST_P(CapacidadeSemLugar, AdmitsNobody) {
  FakeEnv env;
  CelulaFila fila(Fila{});
  chegadas(fila, GetParam(), 1, 20, env, [&](int) { EXPECT_EQ(sim::comprimento(fila.read()), 0); });
  EXPECT_TRUE(env.lines().empty());
}

// Each text must convert, as chegadas expects Stopped and not a conversion error; the last is -7
// in hexadecimal.
INSTANTIATE_TEST_SUITE_P(Tabela, CapacidadeSemLugar,
                         testing::Values("0", "-1", "-2147483648", " ( - 0x7 ) "));

TEST(ClienteChega, ClientNumbersWrapAfterTheLargestValue) {
  FakeEnv env;
  CelulaFila fila(Fila{});
  chegadas(fila, "10", INT32_MAX - 1, 3, env);
  EXPECT_EQ(env.lines(), chegaram({INT32_MAX - 1, INT32_MAX, INT32_MIN}));
  EXPECT_EQ(AcessoDeTeste::numeros(fila.read()), (Numeros{INT32_MAX - 1, INT32_MAX, INT32_MIN}));
}

class CapacidadeInvalida : public testing::TestWithParam<const char*> {};

TEST_P(CapacidadeInvalida, PutsTheLineBackThenEndsWithTheConversionError) {
  FakeEnv env;
  CelulaFila fila(Fila{});
  auto fim = std::async(std::launch::async, [&] { clienteChega(fila, GetParam(), 1, env); });
  ASSERT_EQ(fim.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  try {
    // Rethrows on this thread the error that ended the loop on the other.
    fim.get();
    FAIL() << "expected an error";
  } catch (const platform::Error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("nao e um numero inteiro: ")) << error.what();
  }
  // One sleep, then the error: nothing written, and the Line is back.
  EXPECT_EQ(env.sleeps().size(), 1U);
  EXPECT_TRUE(env.lines().empty());
  auto devolvida = std::async(std::launch::async, [&] { return sim::comprimento(fila.read()); });
  ASSERT_EQ(devolvida.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "the Line was not put back";
  EXPECT_EQ(devolvida.get(), 0);
}

// A leading plus is refused, although the minus sign, parentheses and hexadecimal are accepted in
// CapacidadeSemLugar.
INSTANTIATE_TEST_SUITE_P(Tabela, CapacidadeInvalida, testing::Values("", "abc", "1.5", "+3"));

}  // namespace
