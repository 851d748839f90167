/*
 * Works out a flight plan by arithmetic from the seeded airports and aircraft types. Distance
 * gives the block time, that gives the time in the air, and hourly burn turns times into fuel;
 * weights then build on the fuel. The seed varies load, extra fuel and route names, with no random
 * source, so the same request yields the same plan.
 */
#include "tools/site-local/plano_simbrief.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "tools/site-local/dados_semente.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

namespace {

// Rounds to whole tens of kilograms: 1341.7 becomes 1340.
long long dezenas(double kg) {
  return rastreio::arredondar(kg / 10.0) * 10;
}

// Joins one entry of each list. For n = 100, 100 % 12 picks "DU" and (100 / 7) % 10 picks "POL",
// giving "DUPOL".
std::string nome_fixo(unsigned n) {
  static constexpr std::array<std::string_view, 12> A = {"IS", "GE", "EV", "OK", "DU", "PA",
                                                         "RU", "TO", "BA", "NE", "XU", "MI"};
  static constexpr std::array<std::string_view, 10> B = {"BAL", "SOM", "MOR", "TIK", "POL",
                                                         "RAN", "VEK", "LUZ", "DAS", "NIR"};
  return std::string(A[n % A.size()]) + std::string(B[(n / 7) % B.size()]);
}

}  // namespace

Json plano_simbrief(const PedidoPlano& p) {
  const auto* a = aeroporto_semente(p.origem);
  const auto* b = aeroporto_semente(p.destino);
  const auto* tipo = tipo_aeronave(p.icao_tipo);
  if (!a || !b || !tipo) throw std::invalid_argument("plano para aeroporto ou tipo desconhecido");

  const double dist = rastreio::dist_nm(a->lat, a->lon, b->lat, b->lon);
  const int bloco = duracao_bloco(dist, *tipo);
  // Takes off the 20 taxi minutes that duracao_bloco adds. A block of 55 minutes leaves 35 in the
  // air, or 2100 s.
  const long long tempo_s = static_cast<long long>(bloco - 20) * 60;
  const double horas = tempo_s / 3600.0;

  int nivel = tipo->nivel_ft;
  // Short hops get a lower level. Types that cruise at 30000 ft or below skip this line, and the
  // AT76 has its own limit below.
  if (tipo->nivel_ft > 30000 && dist < 250) nivel = 27000;
  if (tipo->icao == "AT76" && dist < 150) nivel = 17000;

  // Alternate: the seeded airport nearest the destination.
  const AeroportoSemente* altn = nullptr;
  double dist_altn = std::numeric_limits<double>::max();
  for (const auto& c : AEROPORTOS) {
    // The destination cannot be its own alternate, but the origin can: a flight from SBSP to SBGR
    // gets SBSP. On a tie the earlier table entry stays.
    if (c.icao == b->icao) continue;
    double d = rastreio::dist_nm(b->lat, b->lon, c.lat, c.lon);
    if (d < dist_altn) {
      dist_altn = d;
      altn = &c;
    }
  }

  const long long taxi = dezenas(tipo->queima_kg_h * 0.08);
  const long long viagem = dezenas(tipo->queima_kg_h * horas);
  const long long contingencia = dezenas(viagem * 0.05);
  const long long alternado = dezenas(tipo->queima_kg_h * (dist_altn / tipo->vel_kt + 0.25));
  const long long reserva = dezenas(tipo->queima_kg_h * 0.5);
  const long long extra = tipo->assentos > 100 ? (p.semente % 3) * 100 : 0;
  // A sum of parts already rounded, so the figures shown add up exactly. Landing fuel is this less
  // taxi and trip fuel.
  const long long rampa = taxi + viagem + contingencia + alternado + reserva + extra;
  const long long pouso = rampa - taxi - viagem;

  // Runs from 0.70 to 0.95, so passengers never exceed the seats. With seed 10 an A20N is 80%
  // full: 139 of 174.
  const double ocupacao = 0.70 + (p.semente % 26) / 100.0;
  const long long pax = rastreio::arredondar(tipo->assentos * ocupacao);
  const long long zfw = rastreio::arredondar(tipo->zfw_vazio_kg + pax * 100.0);
  const long long tow = zfw + rampa - taxi;

  std::string rota;
  // One fix per full 160 nm, at least one: 480 nm give three, joined by two airways numbered from
  // 10 to 69. The seed arithmetic is unsigned, so large seeds wrap around without harm.
  const int fixos = std::max(1, static_cast<int>(dist / 160));
  for (int i = 0; i < fixos; ++i) {
    if (i > 0) rota += " UZ" + std::to_string(10 + (p.semente + i * 7) % 60) + " ";
    rota += nome_fixo(p.semente * 31 + static_cast<unsigned>(i) * 17 + a->icao[2] + b->icao[3]);
  }
  rota = "DCT " + rota + " DCT";

  Json o;
  o["unidade"] = "kgs";
  o["nivel"] = nivel;
  o["ci"] = tipo->custo;
  o["pista_saida"] = a->pista;
  o["pista_chegada"] = b->pista;
  o["alternado"] = altn->icao;
  o["tempo_rota_s"] = tempo_s;
  o["dist_rota"] = rastreio::arredondar(dist * 1.06);
  o["pesos"] = {{"pax", pax}, {"zfw", zfw}, {"tow", tow}};
  o["combustivel"] = {
      {"taxi", taxi},           {"viagem", viagem},   {"contingencia", contingencia},
      {"alternado", alternado}, {"reserva", reserva}, {"extra", extra},
      {"rampa", rampa},         {"pouso", pouso}};
  o["origem"] = a->icao;
  o["rota"] = rota;
  o["destino"] = b->icao;
  return o;
}

}  // namespace darevuze::site_local
