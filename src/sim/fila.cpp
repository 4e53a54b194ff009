#include "sim/fila.hpp"

#include <utility>

namespace sim {

Fila::Fila(const Fila& other) noexcept : frente_(other.frente_) { adota(frente_); }

Fila::Fila(Fila&& other) noexcept : frente_(std::exchange(other.frente_, nullptr)) {}

Fila& Fila::operator=(const Fila& other) noexcept {
  if (this != &other) {
    adota(other.frente_);
    solta(std::exchange(frente_, other.frente_));
  }
  return *this;
}

Fila& Fila::operator=(Fila&& other) noexcept {
  if (this != &other) {
    solta(std::exchange(frente_, std::exchange(other.frente_, nullptr)));
  }
  return *this;
}

Fila::~Fila() { solta(frente_); }

void Fila::adota(Elo* elo) noexcept {
  if (elo != nullptr) {
    elo->donos.fetch_add(1, std::memory_order_relaxed);
  }
}

// Lets go of one hold on `elo`. The last holder deletes it and then lets go
// of the element behind it, in a loop: the release of a chain of any length
// takes constant stack.
void Fila::solta(Elo* elo) noexcept {
  while (elo != nullptr && elo->donos.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    Elo* const proximo = elo->proximo;
    delete elo;
    elo = proximo;
  }
}

Fila addFila(const Fila& fila, std::int32_t numero) {
  // `copia` owns what is built so far, so an allocation that fails midway
  // releases the partial chain.
  Fila copia;
  Fila::Elo** fimDaCopia = &copia.frente_;
  const auto anexa = [&fimDaCopia](std::int32_t valor) {
    *fimDaCopia = new Fila::Elo{valor, nullptr, 1};
    fimDaCopia = &(*fimDaCopia)->proximo;
  };
  for (const Fila::Elo* elo = fila.frente_; elo != nullptr; elo = elo->proximo) {
    anexa(elo->numero);
  }
  anexa(numero);
  return copia;
}

Fila removeFila(const Fila& fila) noexcept {
  if (fila.frente_ == nullptr) {
    return {};
  }
  Fila::Elo* const resto = fila.frente_->proximo;
  Fila::adota(resto);
  return Fila(resto);
}

std::int32_t comprimento(const Fila& fila) noexcept {
  std::uint32_t elos = 0;
  for (const Fila::Elo* elo = fila.frente_; elo != nullptr; elo = elo->proximo) {
    ++elos;
  }
  return static_cast<std::int32_t>(elos);
}

}  // namespace sim
