#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/amostra.h"

namespace darevuze::diario {

// The logbook's one error kind: a Portuguese message for the log.
struct ErroDiario : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One tracker step as the logbook keeps it.
struct Leitura {
  double agora = 0;  // wall clock the tracker read, UTC seconds
  double dt = 0;     // the step handed to the tracker, before its clamp
  rastreio::Amostra a;
  std::uint8_t fase = 0;  // index in rastreio::FASES after the step
  bool operator==(const Leitura&) const = default;
};

inline constexpr std::uint8_t FASE_DESCONHECIDA = 255;
// Index of a phase name in rastreio::FASES; FASE_DESCONHECIDA for another name.
std::uint8_t indice_fase(std::string_view nome);
// The name of an index; "" for FASE_DESCONHECIDA or out of range.
std::string_view nome_fase(std::uint8_t indice);

// The tracker clock after `dt`: the tracker's own clamp to 0–5 s.
double passo_rastreador(double t, double dt);

// A block of readings packed column by column (each number XORed with the one
// before it, its bytes split into planes, so that slowly changing values leave
// long runs of zeros) and compressed. Lossless: a replay needs the exact values.
std::string empacotar(std::span<const Leitura> leituras);
// A block still open, as each commit writes it: every commit packs only the
// readings it adds, as a piece of its own appended to `pecas`, and the block is
// packed whole once, when it closes.
void acrescentar_peca(std::string& pecas, std::span<const Leitura> novas);
// Whether `dados` holds such pieces rather than a whole block.
bool em_pecas(std::string_view dados);
// A whole block or its pieces. Throws ErroDiario for data that is not a block of ours.
std::vector<Leitura> desempacotar(std::string_view dados);

}  // namespace darevuze::diario
