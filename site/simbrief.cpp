/*
 * Turns a booked leg into the address of a prefilled SimBrief page; nothing is sent.
 * campos_simbrief checks the booking and lays out the pairs, consulta_formulario encodes them, and
 * endereco_simbrief puts the result behind the base address. The booking's faults therefore
 * surface before any text is encoded.
 */
#include "site/simbrief.h"

#include <stdexcept>

#include "base/utc.h"
#include "site/codificacao.h"

namespace darevuze::site {

namespace {

struct Instante {
  int ano, mes, dia, hora, minuto;
};

Instante ler_partida(const std::string& t, const std::string& numero) {
  if (!ler_utc(t))
    throw std::runtime_error("A reserva " + numero + " tem um horário de partida inválido (\"" + t +
                             "\").");
  // The pattern holds, so each field sits at its place.
  auto num = [&](std::size_t pos, std::size_t n) { return std::stoi(t.substr(pos, n)); };
  // Fixed offsets into "YYYY-MM-DD HH:MM:SS"; the seconds are dropped. stoi reads base 10, so "08"
  // gives 8.
  return {num(0, 4), num(5, 2), num(8, 2), num(11, 2), num(14, 2)};
}

// Drops "ZAV" wherever it stands, not just in front: "ZAV123" gives "123". The joined remainder is
// not scanned again.
std::string sem_codigo_da_empresa(std::string numero) {
  std::string r;
  for (std::size_t i = 0; i < numero.size();) {
    if (numero.compare(i, 3, "ZAV") == 0) {
      i += 3;
    } else {
      r += numero[i++];
    }
  }
  return r;
}

std::string dois(int v) {
  return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> campos_simbrief(const Reserva& r) {
  const Instante d = ler_partida(r.partida_utc, r.numero);
  // Checked before the list below dereferences the optional.
  if (!r.icao_tipo || r.icao_tipo->empty())
    throw std::runtime_error("A reserva " + r.numero + " não informa o tipo da aeronave.");
  // Floor division, so the minutes stay in 0..59 whatever the sign.
  long long h = r.duracao_min / 60, m = r.duracao_min % 60;
  // C++ division truncates toward zero: -90 min gives h = -1 and m = -30, corrected here to -2 and
  // 30.
  if (m < 0) {
    m += 60;
    h -= 1;
  }
  // Day 5 of month 3 in 2031 becomes "05MAR31", while hours and minutes go unpadded, 7 and not 07.
  return {
      {"airline", "ZAV"},
      {"fltnum", sem_codigo_da_empresa(r.numero)},
      {"callsign", r.numero},
      {"type", *r.icao_tipo},
      {"reg", r.matricula},
      {"orig", r.origem},
      {"dest", r.destino},
      {"date", dois(d.dia) + std::string(MESES_SB[d.mes - 1]) + dois(d.ano % 100)},
      {"deph", std::to_string(d.hora)},
      {"depm", std::to_string(d.minuto)},
      {"steh", std::to_string(h)},
      {"stem", std::to_string(m)},
      {"static_id", "ZAV_R" + texto_id(r.id)},
      {"units", "KGS"},
      {"planformat", "LIDO"},
      {"navlog", "1"},
      {"maps", "detail"},
      {"notams", "1"},
      {"manualrmk", std::string(OBS_DESPACHO)},
  };
}

std::string consulta_formulario(const std::vector<std::pair<std::string, std::string>>& campos) {
  std::string q;
  for (const auto& [chave, valor] : campos) {
    if (!q.empty()) q += '&';
    // Each side is encoded before "=" is added, so the separators themselves stay literal.
    q += por_cento(chave, "_.-~", true) + "=" + por_cento(valor, "_.-~", true);
  }
  return q;
}

std::string endereco_simbrief(const Reserva& r, std::string_view base) {
  // A copy, because trailing slashes are trimmed so that the join has exactly one.
  std::string b(base);
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/options/custom?" + consulta_formulario(campos_simbrief(r));
}

}  // namespace darevuze::site
