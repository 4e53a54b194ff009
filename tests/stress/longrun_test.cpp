// Long runs: the main thread's wait over a hundred million reads and the
// worker loops over a million cycles, each with resident memory measured
// before and after, which must stay flat; and a Line of ten million
// elements, whose memory must all come back when it goes.

#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "acesso_fila.hpp"
#include "memoria.hpp"
#include "platform/env.hpp"
#include "sim/caixa.hpp"
#include "sim/celulas.hpp"
#include "sim/chegada.hpp"
#include "sim/espera.hpp"
#include "sim/fila.hpp"
#include "thread_group.hpp"
#include "watchdog.hpp"

namespace {

using stress::kFlatBytes;

constexpr const char* kPorQueNaoSobSanitizador =
    "resident memory under a sanitizer is mostly its shadow memory and quarantine, and the "
    "runs take many times longer; the default preset runs them";

// The processor time that one thread has used so far, in nanoseconds; it
// may be read from any thread.
class RelogioDaThread {
 public:
  explicit RelogioDaThread(pthread_t thread) {
    if (pthread_getcpuclockid(thread, &relogio_) != 0) {
      relogio_ = CLOCK_THREAD_CPUTIME_ID;
    }
  }
  std::int64_t agora() const {
    timespec t{};
    clock_gettime(relogio_, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  }

 private:
  clockid_t relogio_{};
};

TEST(LongRun, MainWaitReadsAHundredMillionTimesInFlatMemory) {
  if (stress::kSanitized) {
    GTEST_SKIP() << kPorQueNaoSobSanitizador;
  }
  stress::Watchdog watchdog(std::chrono::seconds(120));
  watchdog.describe("the main thread's wait over a hundred million reads");
  constexpr double kLeituras = 1e8;
  sim::CelulaAtendidos atendidos(0);
  const RelogioDaThread relogio(pthread_self());

  // loopInf counts nothing, so its reads are counted by the processor time
  // it takes: first the time of one read, on this thread, with the same
  // cell and no other thread around.
  constexpr int kLeiturasDeMedida = 5'000'000;
  const std::int64_t inicioDaMedida = relogio.agora();
  std::int32_t lidos = 0;
  for (int i = 0; i < kLeiturasDeMedida; ++i) {
    lidos |= atendidos.read();
  }
  ASSERT_EQ(lidos, 0);
  const double nsPorLeitura =
      static_cast<double>(relogio.agora() - inicioDaMedida) / kLeiturasDeMedida;

  // Another thread watches this one's processor time, takes the resident
  // memory once the wait is well under way and again after it has had the
  // time of a hundred million reads, and only then raises the count to the
  // maximum.
  std::atomic<std::int64_t> inicioDaEspera{-1};
  std::int64_t antes = -1;
  std::int64_t depois = -1;
  std::thread vigia([&] {
    std::int64_t inicio = -1;
    while ((inicio = inicioDaEspera.load()) < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto gasto = [&] { return static_cast<double>(relogio.agora() - inicio); };
    while (gasto() < 0.01 * kLeituras * nsPorLeitura) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    antes = stress::residentBytes();
    while (gasto() < kLeituras * nsPorLeitura) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    depois = stress::residentBytes();
    atendidos.take();
    atendidos.put(1);
  });
  inicioDaEspera.store(relogio.agora());
  sim::loopInf(atendidos, "1");
  const double leituras =
      static_cast<double>(relogio.agora() - inicioDaEspera.load()) / nsPorLeitura;
  vigia.join();

  std::cout << "[ figures  ] main wait: about " << leituras << " reads (" << nsPorLeitura
            << " ns each); resident memory " << antes << " bytes early in the wait, " << depois
            << " bytes after " << 0.99 * kLeituras << " more reads\n";
  EXPECT_GE(leituras, kLeituras);
  ASSERT_GT(antes, 0);
  ASSERT_GT(depois, 0);
  EXPECT_LE(depois - antes, kFlatBytes);
  EXPECT_GE(depois - antes, -kFlatBytes);
}

// An Env whose sleeps return at once, so that the loops cycle as fast as
// the cells let them. It keeps no line, only what the lines must show, so
// that nothing of its own grows with the run. The thread that draws is the
// arrival thread; every other thread that sleeps is a cashier. Once the
// cashiers have run `ciclosAteAoFim` cycles, every sleep throws Stopped,
// which ends all the loops (none holds a cell while it sleeps).
class SeamEnv final : public platform::Env {
 public:
  struct Stopped {};

  SeamEnv(std::int64_t ciclosAteAoFim, std::size_t contagensPossiveis)
      : ciclosAteAoFim_(ciclosAteAoFim), vistos_(contagensPossiveis) {}
  SeamEnv(const SeamEnv&) = delete;
  SeamEnv& operator=(const SeamEnv&) = delete;
  SeamEnv(SeamEnv&&) = delete;
  SeamEnv& operator=(SeamEnv&&) = delete;
  ~SeamEnv() override { joinAll(); }

  // Called at each cashier cycle with its number, counted from 1 over the
  // three cashiers, on the cashier's thread while it holds no cell.
  std::function<void(std::int64_t)> onCashierCycle;

  std::string readLine() override {
    strange_.fetch_add(1);
    return {};
  }

  void writeLine(std::string_view text) override {
    if (const auto contagem = numeroAntes(text, " clientes atendidos.")) {
      if (*contagem < 1 || static_cast<std::size_t>(*contagem) >= vistos_.size()) {
        strange_.fetch_add(1);
      } else {
        vistos_[static_cast<std::size_t>(*contagem)].fetch_add(1);
      }
    } else if (const auto chegada = numeroAntes(text, ", cliente chegou.")) {
      // One arrival thread writes these, one after the other.
      if (*chegada != proximaChegada_.load() || *chegada == INT32_MAX) {
        strange_.fetch_add(1);
      }
      proximaChegada_.store(*chegada + 1);
    } else {
      strange_.fetch_add(1);
    }
  }

  void startThread(std::function<void()> action) override {
    threads_.start([this, action = std::move(action)] {
      try {
        action();
        strange_.fetch_add(1);
      } catch (const Stopped&) {
      } catch (...) {
        strange_.fetch_add(1);
      }
    });
  }

  void sleepForMicroseconds(std::int64_t /*microseconds*/) override {
    if (drew()) {
      arrivalCycles_.fetch_add(1, std::memory_order_relaxed);
    } else {
      const std::int64_t ciclo = cashierCycles_.fetch_add(1, std::memory_order_relaxed) + 1;
      if (onCashierCycle) {
        onCashierCycle(ciclo);
      }
      // Only after the last measure: the other threads' first throws load
      // the unwinder's tables, which would count in it.
      if (ciclo == ciclosAteAoFim_) {
        over_.store(true);
      }
    }
    if (over_.load()) {
      throw Stopped{};
    }
  }

  std::int32_t uniformInt(std::int32_t lowest, std::int32_t /*highest*/) override {
    drew() = true;
    return lowest;
  }

  void joinAll() { threads_.joinAll(); }

  // For each count, how many times a service line showed it.
  const std::vector<std::atomic<int>>& counts() const { return vistos_; }
  std::int32_t arrivals() const { return proximaChegada_.load() - 1; }
  int strange() const { return strange_.load(); }
  std::int64_t cashierCycles() const { return cashierCycles_.load(); }
  std::int64_t arrivalCycles() const { return arrivalCycles_.load(); }

 private:
  static bool& drew() {
    thread_local bool mine = false;
    return mine;
  }

  static std::optional<std::int32_t> numeroAntes(std::string_view linha, std::string_view sufixo) {
    if (!linha.ends_with(sufixo) || linha.size() == sufixo.size()) {
      return std::nullopt;
    }
    const char* const fim = linha.data() + (linha.size() - sufixo.size());
    std::int32_t valor = 0;
    const auto [ate, erro] = std::from_chars(linha.data(), fim, valor);
    if (erro != std::errc{} || ate != fim) {
      return std::nullopt;
    }
    return valor;
  }

  const std::int64_t ciclosAteAoFim_;
  std::mutex mutex_;
  std::vector<std::atomic<int>> vistos_;
  std::atomic<std::int32_t> proximaChegada_{1};
  std::atomic<int> strange_{0};
  testing_support::ThreadGroup threads_;
  std::atomic<bool> over_{false};
  std::atomic<std::int64_t> cashierCycles_{0};
  std::atomic<std::int64_t> arrivalCycles_{0};
};

TEST(LongRun, WorkerLoopsRunAMillionCyclesInFlatMemory) {
  if (stress::kSanitized) {
    GTEST_SKIP() << kPorQueNaoSobSanitizador;
  }
  stress::Watchdog watchdog(std::chrono::seconds(240));
  watchdog.describe("a million cashier cycles through the seam");
  // Memory is measured first once the threads have run for a while (their
  // stacks and the allocator's caches are in use), then after a million
  // cashier cycles more, while every thread still runs. The maximum is never
  // reached: the cashiers serve until the run is stopped.
  constexpr std::int64_t kAntes = 20'000;
  constexpr std::int64_t kDepois = kAntes + 1'000'000;
  constexpr std::int32_t kCapacidade = 100;
  const std::string textoCapacidade = std::to_string(kCapacidade);
  const std::string textoMaximo = std::to_string(INT32_MAX);
  sim::CelulaFila fila{sim::Fila{}};
  sim::CelulaAtendidos atendidos(0);
  struct Marca {
    std::int64_t residente = -1;
    std::int64_t ciclosDeChegada = 0;
    std::int32_t atendidos = 0;
  };
  Marca antes;
  Marca depois;
  // Each cashier cycle serves at most one client, and the other cashiers go
  // on cycling while the last measure is taken.
  SeamEnv env(kDepois, static_cast<std::size_t>(kDepois) + 100'000);
  env.onCashierCycle = [&](std::int64_t ciclo) {
    if (ciclo == kAntes || ciclo == kDepois) {
      Marca& marca = ciclo == kAntes ? antes : depois;
      marca.residente = stress::residentBytes();
      marca.ciclosDeChegada = env.arrivalCycles();
      marca.atendidos = atendidos.read();
    }
  };
  for (int caixa = 0; caixa < 3; ++caixa) {
    env.startThread([&] { sim::caixaAtende(fila, atendidos, textoMaximo, env); });
  }
  env.startThread([&] { sim::clienteChega(fila, textoCapacidade, 1, env); });
  env.joinAll();

  std::cout << "[ figures  ] worker loops: " << env.cashierCycles() << " cashier cycles and "
            << env.arrivalCycles() << " arrival cycles in all; between the two measures "
            << kDepois - kAntes << " cashier cycles, "
            << depois.ciclosDeChegada - antes.ciclosDeChegada << " arrival cycles, "
            << depois.atendidos - antes.atendidos << " services; resident memory "
            << antes.residente << " -> " << depois.residente << " bytes\n";
  EXPECT_EQ(env.strange(), 0) << "a line of neither form, or an arrival out of turn";
  const std::int32_t contagemFinal = atendidos.read();
  int contagensErradas = 0;
  for (std::size_t n = 0; n < env.counts().size(); ++n) {
    const int esperado = n >= 1 && n <= static_cast<std::size_t>(contagemFinal) ? 1 : 0;
    contagensErradas += env.counts()[n].load() != esperado ? 1 : 0;
  }
  EXPECT_EQ(contagensErradas, 0) << "counts missing or written twice";
  EXPECT_EQ(sim::comprimento(fila.read()) + contagemFinal, env.arrivals());
  ASSERT_GT(antes.residente, 0);
  ASSERT_GT(depois.residente, 0);
  EXPECT_GT(depois.atendidos - antes.atendidos, 10'000) << "the loops did little but wait";
  EXPECT_LE(depois.residente - antes.residente, kFlatBytes);
  EXPECT_GE(depois.residente - antes.residente, -kFlatBytes);
}

TEST(LongRun, ALineOfTenMillionGivesBackAllItsMemory) {
  if (stress::kSanitized) {
    GTEST_SKIP() << kPorQueNaoSobSanitizador;
  }
  constexpr std::int32_t kElementos = 10'000'000;
  // Freed elements stay with the allocator; malloc_trim hands its free
  // pages back, so that what stays resident is what is still in use.
  malloc_trim(0);
  const std::int64_t antes = stress::residentBytes();
  const std::size_t emUsoAntes = mallinfo2().uordblks;
  std::int64_t construida = -1;
  std::size_t emUsoConstruida = 0;
  {
    sim::Fila fila = sim::AcessoDeTeste::sequencia(kElementos);
    const sim::Fila resto = sim::removeFila(fila);
    ASSERT_EQ(sim::comprimento(resto), kElementos - 1);
    construida = stress::residentBytes();
    emUsoConstruida = mallinfo2().uordblks;
    fila = sim::Fila{};
    ASSERT_EQ(sim::comprimento(resto), kElementos - 1);
  }
  const std::size_t emUsoDepois = mallinfo2().uordblks;
  malloc_trim(0);
  const std::int64_t depois = stress::residentBytes();
  std::cout << "[ figures  ] line of " << kElementos << ": heap in use " << emUsoAntes << " -> "
            << emUsoConstruida << " -> " << emUsoDepois << " bytes; resident " << antes << " -> "
            << construida << " -> " << depois << " bytes\n";
  EXPECT_GE(emUsoConstruida - emUsoAntes, static_cast<std::size_t>(kElementos) * 16);
  // A few bytes may go to the test framework's own bookkeeping meanwhile;
  // one element in a thousand left behind would be 320 KB.
  EXPECT_LE(static_cast<std::int64_t>(emUsoDepois) - static_cast<std::int64_t>(emUsoAntes),
            kFlatBytes);
  ASSERT_GT(antes, 0);
  EXPECT_LE(depois - antes, kFlatBytes);
}

}  // namespace
