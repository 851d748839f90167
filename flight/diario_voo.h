#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "tracker/amostra.h"
#include "tracker/rastreador.h"

namespace darevuze::voo {

// One flight in the pilot's logbook: the site's address and the text of the
// site's flight id. A resumed flight has the key of the flight it continues.
struct ChaveDiario {
  std::string url;
  std::string voo_id;
  bool operator==(const ChaveDiario&) const = default;
  auto operator<=>(const ChaveDiario&) const = default;
};

// A flight starts, or an interrupted one is resumed.
struct InicioDiario {
  ChaveDiario chave;
  Json info;              // the flight-start info as the site sent it
  std::string sim;        // "MSFS" or "TESTE"
  std::string piloto;     // the pilot's code; empty when unknown
  std::string tipo;       // aircraft type of the reservation; empty when unknown
  double agora = 0;       // wall clock, UTC seconds
  double intervalo = 30;  // the tracker's position interval
  bool retomado = false;
  // Resumed only: the tracker as the resume file gave it back.
  double t = 0;  // tracker clock
  std::optional<rastreio::Amostra> ult;
  std::vector<rastreio::Evento> eventos;
};

// One tracker step, exactly as the worker made it.
struct PassoDiario {
  double agora = 0;  // the wall clock the tracker read for this step
  double dt = 0;     // the step handed to the tracker, before its clamp
  rastreio::Amostra amostra;
  std::string fase;                       // after the step
  std::optional<long long> toque_fpm;     // after the step
  std::size_t primeiro_evento = 0;        // tracker index of eventos[0]
  std::vector<rastreio::Evento> eventos;  // raised by this step, in order
};

// Where the flight's record goes besides the site: the pilot's own logbook.
// Every call only hands over a copy and returns at once, never waiting on a disk
// or a lock held across one, and never throws for a logbook that cannot be
// written: the flight goes on untouched. Any thread.
class DiarioVoo {
 public:
  virtual ~DiarioVoo() = default;
  virtual void comecou(InicioDiario inicio) = 0;
  // Worker thread, outside the tracker lock.
  virtual void passo(const ChaveDiario& chave, PassoDiario passo) = 0;
  // The flight report as it goes to the site, and the wall clock it was built at.
  virtual void relatorio(const ChaveDiario& chave, Json relatorio, double agora) = 0;
  // The site's finish reply (status, grade, remarks) as it came.
  virtual void resposta(const ChaveDiario& chave, Json resposta) = 0;
  virtual void cancelado(const ChaveDiario& chave) = 0;
  // The program closed with the flight in progress.
  virtual void nao_enviado(const ChaveDiario& chave) = 0;
};

}  // namespace darevuze::voo
