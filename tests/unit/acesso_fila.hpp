#pragma once

#include <cstdint>
#include <vector>

#include "sim/fila.hpp"

namespace sim {

// What the tests need to see of a Line beyond its public operations.
struct AcessoDeTeste {
  // The numbers of `fila`, front first.
  static std::vector<std::int32_t> numeros(const Fila& fila) {
    std::vector<std::int32_t> vistos;
    for (const Fila::Elo* elo = fila.frente_; elo != nullptr; elo = elo->proximo) {
      vistos.push_back(elo->numero);
    }
    return vistos;
  }

  // A Line of the numbers 1 .. `tamanho`, built in one pass: addFila copies
  // the chain on every call, which would take quadratic time.
  static Fila sequencia(std::int32_t tamanho) {
    Fila fila;
    Fila::Elo** fim = &fila.frente_;
    for (std::int32_t numero = 1; numero <= tamanho; ++numero) {
      *fim = new Fila::Elo{numero, nullptr, 1};
      fim = &(*fim)->proximo;
    }
    return fila;
  }

  // Whether `a` and `b` are the very same chain (not just equal numbers).
  static bool mesmaCadeia(const Fila& a, const Fila& b) { return a.frente_ == b.frente_; }
};

}  // namespace sim
