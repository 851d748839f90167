/*
 * Turns a copy of the flight's state into display texts, colours and the geometry of the phase
 * strip. dados_voo works in layers: figures that need no sample, then those of the sample, then
 * those that need the destination's position, and last the arrival time. It returns at the first
 * missing layer, and the optional fields after that point stay empty.
 */
#include "ui/dados_voo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tracker/rastreador.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"

namespace darevuze::ui {

namespace {

constexpr const char* TRILHO_FASES = "#E5DBCF";

std::optional<std::pair<double, double>> posicao(const TabelaAeroportos& t,
                                                 const std::string& icao) {
  const auto it = t.find(icao);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

// "%H:%M" of a UTC instant, seconds cut off.
std::string hora_minuto(double epoch) {
  // floor and the correction below keep instants before 1970 right, since % keeps the sign: -1
  // becomes 86399, shown as "23:59".
  long long s = static_cast<long long>(std::floor(epoch));
  long long dia = s % 86400;
  if (dia < 0) dia += 86400;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld", dia / 3600, dia % 3600 / 60);
  return buf;
}

std::string inteiro(double v) {
  return std::to_string(rastreio::arredondar(v));
}

}  // namespace

DadosVoo dados_voo(const CopiaVoo& c, const Json& info, const TabelaAeroportos& aeroportos,
                   double agora) {
  DadosVoo d;
  d.voo = texto_campo(info, "numero") + "  " + texto_campo(info, "origem") + "→" +
          texto_campo(info, "destino");
  d.fase = c.fase;
  d.usado = c.usado ? milhar(static_cast<double>(*c.usado)) + " kg" : "—";
  d.tempo = hm(static_cast<double>(c.minutos));
  d.dist = milhar(c.distancia) + " nm";
  d.nota_n = c.nota;
  d.nota = "Nota prevista " + std::to_string(c.nota);
  if (c.toque) d.nota += " · pouso -" + std::to_string(*c.toque) + " fpm";

  if (!c.amostra) return d;
  const rastreio::Amostra& a = *c.amostra;
  d.alt = milhar(a.alt_ft) + " ft";
  d.ias = inteiro(a.ias_kt) + " kt";
  d.gs = inteiro(a.gs_kt) + " kt";
  d.vs = milhar(a.vs_fpm);
  // Rounded before the remainder, so 359.6 gives 360 and shows as 000° rather than 360°. A
  // negative heading is wrapped: -10 becomes 350.
  long long proa = rastreio::arredondar(a.proa) % 360;
  if (proa < 0) proa += 360;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03lld°", proa);
  d.proa = buf;
  if (a.combustivel_kg) d.comb = milhar(*a.combustivel_kg) + " kg";

  const auto destino = posicao(aeroportos, texto_campo(info, "destino"));
  if (!destino) return d;
  const double resta = rastreio::dist_nm(a.lat, a.lon, destino->first, destino->second);
  d.rest = milhar(resta) + " nm";
  const auto origem = posicao(aeroportos, texto_campo(info, "origem"));
  const double total =
      origem ? rastreio::dist_nm(origem->first, origem->second, destino->first, destino->second)
             : 0;
  // With 50 nm left of 200 this is 0.75. It goes negative when the aircraft is farther from the
  // destination than the origin is. An unknown origin, or one equal to the destination, leaves the
  // total at 0, which avoids the division and shortens the text.
  d.prog = total > 0 ? 1 - resta / total : 0;
  d.prog_txt =
      total > 0 ? "Faltam " + *d.rest + " de " + milhar(total) + " nm" : "Faltam " + *d.rest;
  // The speed limit also keeps the division away from zero. 120 nm at 240 kt adds 1800 seconds to
  // `agora`; at 60 kt or less, or once the flight has ended, no arrival time is given.
  if (a.gs_kt > 60 && !c.terminou) {
    const double chegada = agora + resta / a.gs_kt * 3600;
    d.eta = hora_minuto(chegada) + "Z";
    // Brasília is taken as a fixed three hours behind UTC; 01:40Z gives 22:40 of the day before.
    d.eta_local = hora_minuto(chegada - 3 * 3600);
  }
  return d;
}

const char* cor_nota(int nota) {
  if (nota >= 70) return VERDE;
  if (nota >= 50) return LARANJA;
  return VERMELHO;
}

std::pair<const char*, const char*> cores_selo(std::string_view fase) {
  // Any other text, an unknown phase included, gets the red badge.
  if (fase == "Embarque" || fase == "Chegada") return {AMARELO, ESCURO};
  return {VERMELHO, "white"};
}

DesenhoFases desenho_fases(int largura, std::optional<std::string_view> fase) {
  DesenhoFases d;
  d.largura = std::max(400, largura);
  const int n = static_cast<int>(rastreio::FASES.size());
  // Stays -1 for no phase or an unknown one: every dot then keeps the track colour and there is no
  // red line. The first phase has no red line either, as there is nothing behind it.
  int atual = -1;
  if (fase)
    for (int i = 0; i < n; ++i)
      if (rastreio::FASES[i] == *fase) atual = i;
  // The dots span from 20 to largura − 20, so seven phases at width 400 would stand 60 apart.
  // FASES must hold at least two entries, or this divides by zero.
  const double passo = (d.largura - 40.0) / (n - 1);
  if (atual > 0) d.linha_ate = 20 + passo * atual;
  for (int i = 0; i < n; ++i) {
    PontoFase p;
    p.x = 20 + passo * i;
    p.atual = i == atual;
    p.raio = p.atual ? 8 : 6;
    p.preenchimento = i < atual ? VERMELHO : p.atual ? AMARELO : TRILHO_FASES;
    p.contorno = p.atual ? VINHO : nullptr;
    // The label is matched by exact text, so renaming that phase in FASES would bring its long
    // form back.
    p.rotulo =
        rastreio::FASES[i] == "Táxi de chegada" ? "Táxi cheg." : std::string(rastreio::FASES[i]);
    d.pontos.push_back(std::move(p));
  }
  return d;
}

}  // namespace darevuze::ui
