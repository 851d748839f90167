#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "base/utc.h"
#include "tracker/amostra.h"

namespace darevuze::rastreio {

inline constexpr std::array<std::string_view, 11> FASES = {
    "Embarque", "Pushback",    "Táxi",  "Decolagem",       "Subida", "Cruzeiro",
    "Descida",  "Aproximação", "Pouso", "Táxi de chegada", "Chegada"};

inline constexpr int CONFIRMA_AR_S = 3;
inline constexpr int CONFIRMA_CHAO_S = 2;
inline constexpr int MIN_NO_AR_S = 60;
inline constexpr int MIN_AGL_VOO = 300;
inline constexpr int CONFIRMA_PARADO_S = 5;

inline constexpr int PEN_VELOCIDADE = 5;
inline constexpr int PEN_LUZES = 5;
inline constexpr int PEN_SLEW = 10;
inline constexpr int PEN_ACELERADO = 10;
inline constexpr int PEN_FREIO = 10;

// (threshold fpm, penalty), tested from the first.
inline constexpr std::array<std::pair<int, int>, 3> PENALIDADE_POUSO = {
    {{700, 40}, {500, 25}, {350, 10}}};

// Palette names shared with the window.
inline constexpr std::string_view COR_VERDE = "#1C6B4B";
inline constexpr std::string_view COR_LARANJA = "#F47920";
inline constexpr std::string_view COR_VERMELHO = "#C8102E";
inline constexpr std::string_view COR_VINHO = "#7A0E18";

struct Evento {
  std::string t;
  std::string tipo;  // "info", "fase" or "alerta"
  std::string texto;
  long long penalidade = 0;
  bool operator==(const Evento&) const = default;
};

struct Posicao {
  std::string t;
  double lat = 0;  // 5 decimals
  double lon = 0;  // 5 decimals
  long long alt_ft = 0;
  long long vel_kt = 0;
  long long proa = 0;
  long long vs_fpm = 0;
  std::string fase;
  bool operator==(const Posicao&) const = default;
};

struct Horas {
  std::optional<std::string> saida, decolagem, pouso, chegada;
  bool operator==(const Horas&) const = default;
};

Json para_json(const Evento& e);
Json para_json(const Posicao& p);

// "%Y-%m-%d %H:%M:%S" in UTC.
std::string utc(const Relogio& relogio = relogio_sistema());
std::string utc_de(double epoch_s);
// Reads a time written by utc back as seconds since the epoch; nullopt when malformed.
using darevuze::ler_utc;

// Rounding halves to even on the exact binary value.
long long arredondar(double x);
double arredondar(double x, int casas);

double dist_nm(double a, double b, double c, double d);
int penalidade_pouso(double fpm);
// (class name, colour) of a touchdown rate of either sign; null counts 0.
std::pair<std::string_view, std::string_view> classe_pouso(std::optional<double> fpm);

// Turns one-second samples into the record of one flight. Not thread-safe: the
// flight worker calls it under its tracker lock.
class Rastreador {
 public:
  explicit Rastreador(double intervalo_posicao = 30, const Relogio& relogio = relogio_sistema());

  void amostra(const Amostra& a, double dt = 1.0);

  void evento(std::string texto, std::string tipo = "info", long long penalidade = 0);
  void mudar_fase(std::string_view nova);
  void _infracao(const std::string& chave, bool ativa, std::string texto, long long pen);

  int nota_prevista() const;
  long long minutos() const;
  std::optional<long long> combustivel_usado() const;
  Json pirep(const std::string& comentario = "") const;

  Json para_dict() const;
  // A value of the wrong JSON type keeps the initial value of its key.
  static Rastreador de_dict(const Json& obj, const Relogio& relogio = relogio_sistema());

  // State, in the order para_dict writes it.
  std::string fase = "Embarque";
  std::vector<Evento> eventos;
  std::vector<Posicao> posicoes;
  Horas horas;
  std::optional<double> comb_inicial;
  std::optional<double> comb_atual;
  double comb_queimado = 0.0;
  std::optional<double> comb_saida;
  double distancia = 0.0;
  std::optional<long long> toque_fpm;
  bool voou = false;
  bool terminou = false;
  std::optional<Amostra> ult;
  double ult_pos_t = -1000000000.0;
  double intervalo = 30;
  std::vector<double> vs_recentes;
  double alt_max = 0;
  double agl_max = 0;
  std::vector<std::pair<std::string, bool>> flags;  // in order of first use
  std::vector<std::string> luz_punida;
  double t = 0;
  bool no_chao = true;
  long long cont_troca = 0;
  double t_no_ar = 0;
  long long cont_parado = 0;
  long long cont_movendo = 0;
  std::optional<double> toque_candidato;

 private:
  const Relogio* relogio_;
};

}  // namespace darevuze::rastreio
