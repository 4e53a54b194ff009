/*
 * Runs the simulation against FakeEnv, which scripts the two answers and records lines, errors and
 * thread starts. Whole runs go through simulaAtendimento; closing the gate beforehand holds the
 * workers in their first sleep, so that the output of the main thread can be compared exactly. The
 * last test starts the worker loops itself, on its own cells. Worker threads may still be writing
 * when simulaAtendimento returns, so tests with an open gate stop and join them before reading the
 * results.
 */
#include "sim/simulacao.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "fake_env.hpp"
#include "sim/caixa.hpp"
#include "sim/celulas.hpp"
#include "sim/chegada.hpp"

namespace {

using testing_support::FakeEnv;
using Linhas = std::vector<std::string>;

const std::string kPrimeiroPrompt = "Digite o tamanho da fila";
const std::string kSegundoPrompt = "Digite o numero maximo de clientes atendidos";

bool terminaCom(const std::string& texto, const std::string& fim) { return texto.ends_with(fim); }

TEST(SimulaAtendimento, RunsFromThePromptsToFimWithCountsAndArrivalsInOrder) {
  FakeEnv env({"3", "6"});
  sim::simulaAtendimento(env);
  env.stop();
  env.joinAll();
  const Linhas linhas = env.lines();
  ASSERT_GE(linhas.size(), 3U);
  EXPECT_EQ(linhas[0], kPrimeiroPrompt);
  EXPECT_EQ(linhas[1], kSegundoPrompt);
  EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "Fim"), 1);

  std::int32_t proximaChegada = 1;
  std::set<long long> contagens;
  for (std::size_t i = 2; i < linhas.size(); ++i) {
    const std::string& linha = linhas[i];
    // Arrival lines must be numbered 1, 2, 3 and so on in the order written, whereas counts may
    // come in any order but not twice.
    if (terminaCom(linha, ", cliente chegou.")) {
      EXPECT_EQ(linha, std::to_string(proximaChegada++) + ", cliente chegou.");
    } else if (terminaCom(linha, " clientes atendidos.")) {
      EXPECT_TRUE(contagens.insert(std::stoll(linha)).second) << "repeated: " << linha;
    } else {
      EXPECT_EQ(linha, "Fim");
    }
  }
  // "Fim" once the sixth client has been served; the line of a count that
  // ended the wait may come after it, or never.
  ASSERT_FALSE(contagens.empty());
  // With no repeats, a smallest count of 1 and a largest equal to the number of counts leave no
  // gap: {1, 2, 4} would fail, as 4 is not 3.
  EXPECT_EQ(*contagens.begin(), 1);
  EXPECT_EQ(*contagens.rbegin(), static_cast<long long>(contagens.size()));
  EXPECT_GE(contagens.size(), 5U);
  // proximaChegada is the number expected next, so one less is how many arrivals were seen; six
  // clients served need at least six.
  EXPECT_GE(proximaChegada - 1, 6);
  EXPECT_TRUE(env.errors().empty());
}

struct FimImediato {
  const char* capacidade;
  const char* maximo;
};

class SimulaSemEspera : public testing::TestWithParam<FimImediato> {};

TEST_P(SimulaSemEspera, AMaximumOfZeroOrLessEndsBeforeAnyWorkerWrites) {
  FakeEnv env({GetParam().capacidade, GetParam().maximo});
  env.setGate(false);  // every worker stays in its first sleep
  sim::simulaAtendimento(env);
  EXPECT_EQ(env.lines(), (Linhas{kPrimeiroPrompt, kSegundoPrompt, "Fim"}));
  env.stop();
  env.joinAll();
  EXPECT_TRUE(env.errors().empty());
}

// The capacities "nada" and "" cause no error, because the arrival thread never gets past the gate
// to use them. "(-0x10)" is -16, a maximum below zero in another notation.
INSTANTIATE_TEST_SUITE_P(Tabela, SimulaSemEspera,
                         testing::Values(FimImediato{"5", "0"}, FimImediato{"5", "-1"},
                                         FimImediato{"nada", "0"}, FimImediato{"", "(-0x10)"}));

TEST(SimulaAtendimento, AMaximumThatIsNoIntegerFailsAfterStartingTheWorkers) {
  FakeEnv env({"5", "dez"});
  env.setGate(false);
  try {
    sim::simulaAtendimento(env);
    FAIL() << "expected an error";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), "nao e um numero inteiro: \"dez\"");
  }
  // The three cashiers and the arrival thread were started before the maximum was parsed; they
  // wait at the gate until env's destructor stops and joins them.
  EXPECT_EQ(env.threadsStarted(), 4U);
  EXPECT_EQ(env.lines(), (Linhas{kPrimeiroPrompt, kSegundoPrompt}));
}

TEST(SimulaAtendimento, InputThatEndsAtAPromptFailsThereWithNoWorkerStarted) {
  for (const Linhas& entrada : {Linhas{}, Linhas{"5"}}) {
    FakeEnv env(entrada);
    EXPECT_THROW(sim::simulaAtendimento(env), platform::Error);
    EXPECT_EQ(env.threadsStarted(), 0U);
    Linhas prompts{kPrimeiroPrompt, kSegundoPrompt};
    // Each answer given leads to one more prompt: no input leaves only the first, one line leaves
    // both.
    prompts.resize(entrada.size() + 1);
    EXPECT_EQ(env.lines(), prompts);
  }
}

TEST(SimulaAtendimento, ACapacityThatIsNoIntegerEndsOnlyTheArrivalThread) {
  // The workers as the run starts them; the main thread's wait is left out,
  // since with nobody ever served it would never end.
  FakeEnv env;
  sim::CelulaFila fila{sim::Fila{}};
  sim::CelulaAtendidos atendidos(0);
  std::atomic<int> sonosDeCaixa{0};
  // Set before any thread starts, since FakeEnv reads onSleep without its lock.
  env.onSleep = [&](std::int64_t microsegundos) {
    // The count is shared and keeps rising past 30, so each of the three cashiers is ended at its
    // own next sleep, at 31, 32 and 33.
    if (microsegundos == sim::esperaDoCaixa && ++sonosDeCaixa > 30) {
      throw FakeEnv::Stopped{};
    }
  };
  for (int caixa = 0; caixa < 3; ++caixa) {
    env.startThread([&] { sim::caixaAtende(fila, atendidos, "1", env); });
  }
  env.startThread([&] { sim::clienteChega(fila, "cinco", 1, env); });
  // No stop() comes first: the cashiers end through onSleep and the arrival thread through its own
  // error, which is the behaviour under test.
  env.joinAll();
  // The cashiers went on cycling on the empty Line after the arrival
  // thread had failed, once.
  EXPECT_GT(sonosDeCaixa.load(), 30);
  // Stopped is not recorded as an error, so the only entry is the arrival thread's refusal of
  // "cinco".
  EXPECT_EQ(env.errors(), (Linhas{"nao e um numero inteiro: \"cinco\""}));
  EXPECT_TRUE(env.lines().empty());
  EXPECT_EQ(atendidos.read(), 0);
  EXPECT_EQ(sim::comprimento(fila.read()), 0);
}

}  // namespace
