/*
 * Checks the queue's operations as values: addFila and removeFila return a Fila, and the tests
 * keep the given one to see that it did not change. Expected contents are plain vectors, front
 * client first, turned into a Fila by filaDe and read back by numerosDe. The later tests turn to
 * what Filas share: when two hold the same chain, and when shared elements are released, within
 * one thread, across threads and for a very long chain.
 */
#include "sim/fila.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "acesso_fila.hpp"

namespace {

using sim::AcessoDeTeste;
using sim::addFila;
using sim::comprimento;
using sim::Fila;
using sim::removeFila;
using Numeros = std::vector<std::int32_t>;

// Appends in order to an empty Fila, so the first number ends up at the front: {3, 4} gives a line
// whose next removal drops 3.
Fila filaDe(const Numeros& numeros) {
  Fila fila;
  for (const std::int32_t numero : numeros) {
    fila = addFila(fila, numero);
  }
  return fila;
}

Numeros numerosDe(const Fila& fila) { return AcessoDeTeste::numeros(fila); }

struct Operacao {
  const char* nome;
  Numeros antes;
  // Appends this number when set, removes the front client otherwise.
  std::optional<std::int32_t> acrescenta;
  Numeros depois;
};

void PrintTo(const Operacao& op, std::ostream* out) { *out << op.nome; }

class OperacaoNaFila : public testing::TestWithParam<Operacao> {};

TEST_P(OperacaoNaFila, GivesTheNewLineAndLeavesTheGivenOneAsItWas) {
  const Operacao& op = GetParam();
  const Fila antes = filaDe(op.antes);
  const Fila depois = op.acrescenta ? addFila(antes, *op.acrescenta) : removeFila(antes);
  EXPECT_EQ(numerosDe(depois), op.depois);
  EXPECT_EQ(comprimento(depois), static_cast<std::int32_t>(op.depois.size()));
  // Read only after the operation, so an add or remove that altered elements reachable from the
  // given Fila fails here.
  EXPECT_EQ(numerosDe(antes), op.antes);
  EXPECT_EQ(comprimento(antes), static_cast<std::int32_t>(op.antes.size()));
}

// Each nome also becomes part of a test's name, so it must be unique in the table and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Tabela, OperacaoNaFila,
    testing::Values(
        Operacao{"addToEmpty", {}, 1, {1}}, Operacao{"addAtTheBack", {3, 4}, 5, {3, 4, 5}},
        Operacao{"addNegativeBehindLargest", {2147483647}, INT32_MIN, {2147483647, INT32_MIN}},
        Operacao{"addKeepsRepeats", {7, 7}, 7, {7, 7, 7}},
        Operacao{"removeFromEmpty", {}, std::nullopt, {}},
        Operacao{"removeTheOnlyClient", {1}, std::nullopt, {}},
        Operacao{"removeTheFront", {3, 4, 5}, std::nullopt, {4, 5}}),
    [](const testing::TestParamInfo<Operacao>& caso) { return caso.param.nome; });

TEST(Fila, FirstInIsFirstOut) {
  Fila fila = filaDe({1, 2, 3, 4});
  fila = removeFila(removeFila(fila));
  EXPECT_EQ(numerosDe(fila), (Numeros{3, 4}));
  fila = addFila(fila, 5);
  EXPECT_EQ(numerosDe(removeFila(fila)), (Numeros{4, 5}));
}

TEST(Fila, LengthFollowsEveryOperation) {
  Fila fila;
  EXPECT_EQ(comprimento(fila), 0);
  for (std::int32_t n = 1; n <= 50; ++n) {
    fila = addFila(fila, n);
    ASSERT_EQ(comprimento(fila), n);
  }
  for (std::int32_t n = 49; n >= 0; --n) {
    fila = removeFila(fila);
    ASSERT_EQ(comprimento(fila), n);
  }
  EXPECT_EQ(comprimento(removeFila(fila)), 0);
}

TEST(Fila, RemoveSharesTheChainBehindTheFront) {
  const Fila fila = filaDe({1, 2, 3});
  const Fila resto = removeFila(fila);
  // Equal numbers would not be enough: two separate removals from fila must lead to one and the
  // same chain.
  EXPECT_TRUE(AcessoDeTeste::mesmaCadeia(removeFila(fila), resto));
  EXPECT_TRUE(AcessoDeTeste::mesmaCadeia(removeFila(resto), removeFila(removeFila(fila))));
  // addFila builds a chain of its own.
  EXPECT_FALSE(AcessoDeTeste::mesmaCadeia(removeFila(addFila(fila, 4)), resto));
}

TEST(Fila, ASharedTailOutlivesTheLineItCameFrom) {
  Fila resto;
  {
    const Fila fila = filaDe({1, 2, 3});
    resto = removeFila(fila);
  }
  EXPECT_EQ(numerosDe(resto), (Numeros{2, 3}));
  Fila copia = resto;
  Fila movida = std::move(resto);
  EXPECT_EQ(numerosDe(copia), (Numeros{2, 3}));
  EXPECT_EQ(numerosDe(movida), (Numeros{2, 3}));
  copia = movida;
  // Once movida lets go, copia alone must keep the elements alive.
  movida = Fila{};
  EXPECT_EQ(numerosDe(copia), (Numeros{2, 3}));
}

TEST(Fila, LinesSharedAcrossThreadsAreReleasedByWhicheverGoesLast) {
  // Each thread walks and drops its own copies of Lines that share a tail;
  // under the sanitizers a count of holders that is not atomic, or a
  // release that is early, shows up here.
  const Fila base = filaDe({1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([base] {
      for (int i = 0; i < 2000; ++i) {
        Fila local = removeFila(base);
        const Fila maior = addFila(local, i);
        local = removeFila(maior);
        // The front goes, i joins the back and the next front goes: 8 - 1 + 1 - 1 = 7.
        ASSERT_EQ(comprimento(local), 7);
      }
    });
  }
}

TEST(Fila, ALongChainIsReleasedWithoutRecursion) {
  // Ten million elements: a release with one call per element would run out
  // of stack long before the end.
  constexpr std::int32_t kElementos = 10'000'000;
  // filaDe would be far too slow here, as addFila makes a new chain for each number added.
  Fila fila = AcessoDeTeste::sequencia(kElementos);
  const Fila resto = removeFila(fila);
  EXPECT_EQ(comprimento(resto), kElementos - 1);
  // resto still holds everything behind the front, so the long release comes when resto is
  // destroyed at the end of the test.
  fila = Fila{};
  EXPECT_EQ(comprimento(resto), kElementos - 1);
}

}  // namespace
