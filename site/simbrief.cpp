#include "site/simbrief.h"

#include <stdexcept>

#include "site/codificacao.h"

namespace darevuze::site {

namespace {

struct Instante {
  int ano, mes, dia, hora, minuto;
};

bool digitos(std::string_view s, std::size_t ini, std::size_t n, int& valor) {
  valor = 0;
  for (std::size_t i = ini; i < ini + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    valor = valor * 10 + (s[i] - '0');
  }
  return true;
}

int dias_no_mes(int ano, int mes) {
  static constexpr int DIAS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : DIAS[mes - 1];
}

// "%Y-%m-%d %H:%M:%S" with every field in range.
Instante ler_utc(const std::string& t, const std::string& numero) {
  Instante i{};
  int seg = 0;
  const bool forma = t.size() == 19 && t[4] == '-' && t[7] == '-' && t[10] == ' ' && t[13] == ':' &&
                     t[16] == ':' && digitos(t, 0, 4, i.ano) && digitos(t, 5, 2, i.mes) &&
                     digitos(t, 8, 2, i.dia) && digitos(t, 11, 2, i.hora) &&
                     digitos(t, 14, 2, i.minuto) && digitos(t, 17, 2, seg);
  if (!forma || i.ano < 1 || i.mes < 1 || i.mes > 12 || i.dia < 1 ||
      i.dia > dias_no_mes(i.ano, i.mes) || i.hora > 23 || i.minuto > 59 || seg > 59)
    throw std::runtime_error("A reserva " + numero + " tem um horário de partida inválido (\"" + t +
                             "\").");
  return i;
}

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
  const Instante d = ler_utc(r.partida_utc, r.numero);
  if (!r.icao_tipo || r.icao_tipo->empty())
    throw std::runtime_error("A reserva " + r.numero + " não informa o tipo da aeronave.");
  // Floor division, so the minutes stay in 0..59 whatever the sign.
  long long h = r.duracao_min / 60, m = r.duracao_min % 60;
  if (m < 0) {
    m += 60;
    h -= 1;
  }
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
    q += por_cento(chave, "_.-~", true) + "=" + por_cento(valor, "_.-~", true);
  }
  return q;
}

std::string endereco_simbrief(const Reserva& r, std::string_view base) {
  std::string b(base);
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b + "/options/custom?" + consulta_formulario(campos_simbrief(r));
}

}  // namespace darevuze::site
