#pragma once

// A reservation as the site sends it, every field of the reply in place: the
// tests of the replies that carry one start from it.

#include "base/json.h"

namespace darevuze::site::teste {

inline Json reserva_base() {
  return {{"id", 57},
          {"numero", "ZAV1234"},
          {"data_voo", "2025-03-01"},
          {"partida_local", "10:00"},
          {"partida_utc", "2025-03-01 13:00:00"},
          {"chegada_utc", "2025-03-01 14:00:00"},
          {"origem", "SBGR"},
          {"destino", "SBRJ"},
          {"matricula", "PR-ZAV"},
          {"modelo", "A320neo"},
          {"duracao_min", 60}};
}

}  // namespace darevuze::site::teste
