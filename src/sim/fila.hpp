#pragma once

#include <atomic>
#include <cstdint>

namespace sim {

// A Line: the numbers of the waiting clients, front first, as an immutable
// chain of elements that Lines share. A copy shares the whole chain; an
// element goes when the last Line that holds it goes, from whichever thread
// lets go of it, and a long chain goes without one call per element.
class Fila {
 public:
  Fila() = default;  // the empty Line
  Fila(const Fila& other) noexcept;
  Fila(Fila&& other) noexcept;
  Fila& operator=(const Fila& other) noexcept;
  Fila& operator=(Fila&& other) noexcept;
  ~Fila();

 private:
  // Nothing changes an element once a Line holds it, but for its count of
  // holders.
  struct Elo {
    std::int32_t numero;
    Elo* proximo;
    std::atomic<std::uint32_t> donos;
  };

  explicit Fila(Elo* frente) noexcept : frente_(frente) {}
  static void adota(Elo* elo) noexcept;
  static void solta(Elo* elo) noexcept;

  friend Fila addFila(const Fila& fila, std::int32_t numero);
  friend Fila removeFila(const Fila& fila) noexcept;
  friend std::int32_t comprimento(const Fila& fila) noexcept;
  // Lets tests build long chains directly and look at the numbers, which
  // the program itself never reads out.
  friend struct AcessoDeTeste;

  Elo* frente_ = nullptr;
};

// `fila` with `numero` behind its last client: a new chain, one copied
// element per client, then the new one. `fila` is left as it was.
Fila addFila(const Fila& fila, std::int32_t numero);

// `fila` without its front client: the chain behind the front element,
// shared and not copied. The empty Line for the empty Line.
Fila removeFila(const Fila& fila) noexcept;

// The number of clients in `fila`, counted along the chain.
std::int32_t comprimento(const Fila& fila) noexcept;

}  // namespace sim
