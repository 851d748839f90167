/*
 * Turns a stream of aircraft samples into a flight record: phases, timed events, penalties, track
 * points, fuel and distance. Each call of amostra() updates totals and counters, confirms changes
 * between ground and air, applies the phase rules, then checks infractions against the phase and
 * ground state just settled. The score, minutes, fuel used and report are computed on demand from
 * the same fields. para_dict() writes that state as JSON and de_dict() rebuilds a tracker from it,
 * skipping values that do not read back. Events are stamped from the clock, while track spacing
 * follows the summed dt.
 */
#include "tracker/rastreador.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace darevuze::rastreio {

namespace {

// These names are bound by position, so reordering FASES would change which phase each one stands
// for.
constexpr std::string_view EMBARQUE = FASES[0];
constexpr std::string_view PUSHBACK = FASES[1];
constexpr std::string_view TAXI = FASES[2];
constexpr std::string_view DECOLAGEM = FASES[3];
constexpr std::string_view SUBIDA = FASES[4];
constexpr std::string_view CRUZEIRO = FASES[5];
constexpr std::string_view DESCIDA = FASES[6];
constexpr std::string_view APROXIMACAO = FASES[7];
constexpr std::string_view POUSO = FASES[8];
constexpr std::string_view TAXI_CHEGADA = FASES[9];
constexpr std::string_view CHEGADA = FASES[10];

// Length of the vertical speed window that the touchdown rate falls back on when the sample
// carries none.
constexpr std::size_t MAX_VS_RECENTES = 6;

std::string inteiro(double x) {
  return std::to_string(arredondar(x));
}

// Minutes and airborne time treat a time that does not read back as unset.
std::optional<double> ler_hora(const std::optional<std::string>& h) {
  return h ? ler_utc(*h) : std::nullopt;
}

// Readers for de_dict: nullopt when the stored value has the wrong JSON type.
std::optional<double> ler_numero(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

std::optional<std::string> ler_texto(const Json& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

std::optional<bool> ler_booleano(const Json& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

// Value, or null: the outer optional says whether the JSON type was right.
template <class F>
auto ler_ou_nulo(const Json& v, F ler) -> std::optional<decltype(ler(v))> {
  using R = decltype(ler(v));
  // R{} is itself an empty optional, so the result is a filled outer optional around an empty
  // inner one: a valid null. A wrong type gives an empty outer one instead.
  if (v.is_null()) return R{};
  auto x = ler(v);
  if (!x) return std::nullopt;
  return x;
}

std::optional<Evento> ler_evento(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  Evento e;
  // All three texts are required; one missing or of another type rejects the event.
  for (auto [chave, destino] : {std::pair{"t", &e.t}, {"tipo", &e.tipo}, {"texto", &e.texto}}) {
    auto it = v.find(chave);
    if (it == v.end()) return std::nullopt;
    auto s = ler_texto(*it);
    if (!s) return std::nullopt;
    *destino = std::move(*s);
  }
  // A missing or null penalty counts 0, as the score reads it.
  auto it = v.find("penalidade");
  if (it != v.end() && !it->is_null()) {
    auto p = inteiro_json(*it);
    if (!p) return std::nullopt;
    e.penalidade = *p;
  }
  return e;
}

std::optional<Posicao> ler_posicao(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  Posicao p;
  auto texto = [&](const char* chave, std::string& destino) {
    auto it = v.find(chave);
    if (it == v.end()) return false;
    auto s = ler_texto(*it);
    if (!s) return false;
    destino = std::move(*s);
    return true;
  };
  auto numero = [&](const char* chave, double& destino) {
    auto it = v.find(chave);
    if (it == v.end()) return false;
    auto x = ler_numero(*it);
    if (!x) return false;
    destino = *x;
    return true;
  };
  auto inteiro_ = [&](const char* chave, long long& destino) {
    auto it = v.find(chave);
    if (it == v.end()) return false;
    auto x = inteiro_json(*it);
    if (!x) return false;
    destino = *x;
    return true;
  };
  if (!texto("t", p.t) || !numero("lat", p.lat) || !numero("lon", p.lon) ||
      !inteiro_("alt_ft", p.alt_ft) || !inteiro_("vel_kt", p.vel_kt) || !inteiro_("proa", p.proa) ||
      !inteiro_("vs_fpm", p.vs_fpm) || !texto("fase", p.fase))
    return std::nullopt;
  return p;
}

// One unreadable element rejects the whole list, so a restored list is never a partial one.
template <class T, class F>
std::optional<std::vector<T>> ler_lista(const Json& v, F ler) {
  if (!v.is_array()) return std::nullopt;
  std::vector<T> lista;
  lista.reserve(v.size());
  for (const Json& e : v) {
    auto x = ler(e);
    if (!x) return std::nullopt;
    lista.push_back(std::move(*x));
  }
  return lista;
}

std::optional<Horas> ler_horas(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  Horas h;
  for (auto [chave, destino] : {std::pair{"saida", &h.saida},
                                {"decolagem", &h.decolagem},
                                {"pouso", &h.pouso},
                                {"chegada", &h.chegada}}) {
    // A missing or null time stays unset, but one malformed time rejects all four, which keeps
    // times from different states from being mixed.
    auto it = v.find(chave);
    if (it == v.end() || it->is_null()) continue;
    // The tracker computes with these times, so each must read back.
    if (!it->is_string() || !ler_utc(it->get_ref<const std::string&>())) return std::nullopt;
    *destino = it->get<std::string>();
  }
  return h;
}

std::optional<std::vector<std::pair<std::string, bool>>> ler_flags(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  std::vector<std::pair<std::string, bool>> flags;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!it.value().is_boolean()) return std::nullopt;
    flags.emplace_back(it.key(), it.value().get<bool>());
  }
  return flags;
}

std::optional<std::string> ler_fase(const Json& v) {
  auto s = ler_texto(v);
  // An unknown phase name would match none of the rules that compare against the constants above,
  // so it is refused.
  if (!s || std::find(FASES.begin(), FASES.end(), *s) == FASES.end()) return std::nullopt;
  return s;
}

}  // namespace

Json para_json(const Evento& e) {
  return Json{{"t", e.t}, {"tipo", e.tipo}, {"texto", e.texto}, {"penalidade", e.penalidade}};
}

Json para_json(const Posicao& p) {
  return Json{{"t", p.t},           {"lat", p.lat},   {"lon", p.lon},       {"alt_ft", p.alt_ft},
              {"vel_kt", p.vel_kt}, {"proa", p.proa}, {"vs_fpm", p.vs_fpm}, {"fase", p.fase}};
}

std::string utc(const Relogio& relogio) {
  return utc_de(relogio.agora());
}

std::string utc_de(double epoch_s) {
  using namespace std::chrono;
  // clamp passes NaN through, and casting NaN to an integer is undefined. Infinities take this
  // path too, so both become 1970-01-01 00:00:00 and not the upper limit.
  if (!std::isfinite(epoch_s)) epoch_s = 0;
  // A clock moved by a recorded line can hold any number: keep it within the
  // four-digit years the pattern writes (and ler_utc reads back).
  epoch_s = std::clamp(epoch_s, 0.0, 253402300799.0);  // 9999-12-31 23:59:59
  const sys_seconds s{seconds{static_cast<long long>(std::floor(epoch_s))}};
  const auto dia = floor<days>(s);
  const year_month_day ymd{dia};
  const hh_mm_ss hms{s - dia};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

long long arredondar(double x) {
  // NaN has no integer value and would slip past both range checks below.
  if (std::isnan(x)) return 0;
  // nearbyint honours the default rounding mode: halves to even.
  double r = std::nearbyint(x);
  // The cast is undefined outside the range of long long, which ends near 9.22e18, so large values
  // saturate before it. In range, 2.5 gives 2 and 3.5 gives 4.
  if (r >= 9.2e18) return LLONG_MAX;
  if (r <= -9.2e18) return LLONG_MIN;
  return static_cast<long long>(r);
}

double arredondar(double x, int casas) {
  if (!std::isfinite(x)) return x;
  // to_chars rounds the exact binary value correctly, so 2.675 (really 2.67499…)
  // gives 2.67; unlike printf it ignores the locale the window may have set.
  char buf[400];
  // The largest double has 309 digits before the point, so the buffer holds it with its sign and
  // dozens of decimals. If casas asks for more than fits, x comes back unrounded.
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, casas);
  if (ec != std::errc()) return x;
  double r = x;
  std::from_chars(buf, fim, r);
  return r;
}

// Haversine distance between (a, b) and (c, d), each a latitude and longitude in degrees. The
// factor is twice the Earth's radius in nautical miles; one degree of latitude gives about 60.04.
double dist_nm(double a, double b, double c, double d) {
  constexpr double k = 3.14159265358979323846 / 180.0;
  const double s1 = std::sin((c - a) * k / 2);
  const double s2 = std::sin((d - b) * k / 2);
  const double h = s1 * s1 + std::cos(a * k) * std::cos(c * k) * s2 * s2;
  // Rounding can push h just above 1 for opposite points, and asin would then return NaN.
  return 6880.13 * std::asin(std::sqrt(std::min(1.0, h)));
}

int penalidade_pouso(double fpm) {
  // The first limit reached wins, so the table must run from the highest limit to the lowest. A
  // rate below all of them costs nothing.
  for (const auto& [limite, pen] : PENALIDADE_POUSO)
    if (fpm >= limite) return pen;
  return 0;
}

std::pair<std::string_view, std::string_view> classe_pouso(std::optional<double> fpm) {
  // A missing rate is classed as 0, hence "Manteiga!". The sign is dropped and each bound belongs
  // to the next class: 200 is "Bom", not "Suave".
  const double v = std::fabs(fpm.value_or(0.0));
  if (v < 100) return {"Manteiga!", COR_VERDE};
  if (v < 200) return {"Suave", COR_VERDE};
  if (v < 350) return {"Bom", "#3d7a2a"};
  if (v < 500) return {"Firme", COR_LARANJA};
  if (v < 700) return {"Duro", COR_VERMELHO};
  return {"Muito duro", COR_VINHO};
}

// The clock is kept as a pointer, so it must outlive the tracker.
Rastreador::Rastreador(double intervalo_posicao, const Relogio& relogio)
    : intervalo(intervalo_posicao), relogio_(&relogio) {}

void Rastreador::evento(std::string texto, std::string tipo, long long penalidade) {
  eventos.push_back(Evento{utc(*relogio_), std::move(tipo), std::move(texto), penalidade});
}

void Rastreador::mudar_fase(std::string_view nova) {
  // Repeating the current phase records nothing, so callers need not check first.
  if (nova == fase) return;
  fase = nova;
  evento(fase, "fase", 0);
}

// Charges on the change from inactive to active, not on each sample. With the speed limit at 255,
// readings of 260, 260, 250 and 260 kt record two events: the third reading clears the flag and
// the fourth sets it again.
void Rastreador::_infracao(const std::string& chave, bool ativa, std::string texto, long long pen) {
  auto it =
      std::find_if(flags.begin(), flags.end(), [&](const auto& f) { return f.first == chave; });
  const bool antes = it != flags.end() && it->second;
  if (ativa && !antes) evento(std::move(texto), "alerta", pen);
  if (it != flags.end())
    it->second = ativa;
  else
    flags.emplace_back(chave, ativa);
}

void Rastreador::amostra(const Amostra& a, double dt) {
  // 1. A stalled simulator counts at most 5 s; a clock set back counts nothing.
  dt = std::clamp(dt, 0.0, 5.0);
  // clamp returns NaN unchanged, and adding it would leave t as NaN for good. Otherwise -2 becomes
  // 0 and 12 becomes 5.
  if (std::isnan(dt)) dt = 0;
  t += dt;

  // 2. Fuel.
  if (a.combustivel_kg) {
    const double kg = *a.combustivel_kg;
    // The first reading is the baseline that combustivel_usado() falls back on, and it is not
    // replaced by later ones.
    if (!comb_inicial) {
      comb_inicial = kg;
      evento("Darevuze iniciado — combustível a bordo " + inteiro(kg) + " kg");
    }
    if (comb_atual && a.motores) {
      // Rises (refuelling) and jumps of 150 kg or more (a reset) are not burn.
      const double queda = *comb_atual - kg;
      if (queda > 0 && queda < 150) comb_queimado += queda;
    }
    // Follows the tank even when the change was not counted as burn, so the next drop starts from
    // the new level: 5000, 4700, 4690 with engines on adds 10 and not 310.
    comb_atual = kg;
  }

  // 3. Distance; a jump of 5 nm or more is a repositioning.
  if (ult && !a.slew) {
    // ult advances during slew as well, so the first sample after slewing is measured from where
    // the slew ended, not from where it began.
    const double d = dist_nm(ult->lat, ult->lon, a.lat, a.lon);
    if (d < 5) distancia += d;
  }

  // 4.
  if (vs_recentes.size() >= MAX_VS_RECENTES)
    vs_recentes.erase(vs_recentes.begin(), vs_recentes.end() - (MAX_VS_RECENTES - 1));
  // The trim leaves five entries, so this makes at most six. It runs before the ground check so
  // that the current sample counts in the touchdown fallback.
  vs_recentes.push_back(a.vs_fpm);

  // 5. Ground confirmation: the raw state must hold for several samples.
  bool decolou = false, tocou = false;
  if (a.no_chao != no_chao) {
    // Counts consecutive samples that disagree with the confirmed state; a single agreeing sample
    // sets it back to 0.
    ++cont_troca;
    if (no_chao) {
      // Leaving the ground also needs speed or height. The count keeps growing while they are
      // lacking, so takeoff is confirmed at the first later sample that meets either one.
      decolou = cont_troca >= CONFIRMA_AR_S && (a.ias_kt > 40 || a.agl_ft > 50);
    } else {
      // Fixed at the first ground sample, because by the time the touch is confirmed the vertical
      // speeds of the impact may have left the window. Without a reported rate the steepest recent
      // descent is used: -120, -640, -90 gives 640.
      if (!toque_candidato) {
        if (a.toque_fpm && *a.toque_fpm != 0)
          toque_candidato = std::fabs(*a.toque_fpm);
        else
          toque_candidato = std::fabs(*std::min_element(vs_recentes.begin(), vs_recentes.end()));
      }
      tocou = cont_troca >= CONFIRMA_CHAO_S;
    }
  } else {
    cont_troca = 0;
    // A touch shorter than the confirmation leaves no candidate behind.
    if (!no_chao) toque_candidato.reset();
  }
  // From here on no_chao is the confirmed state, which the steps below use instead of the raw
  // a.no_chao.
  if (decolou) {
    no_chao = false;
    cont_troca = 0;
  } else if (tocou) {
    no_chao = true;
    cont_troca = 0;
  }

  // 6.
  if (!no_chao) {
    t_no_ar += dt;
    alt_max = std::max(alt_max, a.alt_ft);
    agl_max = std::max(agl_max, a.agl_ft);
  }

  // 7.
  cont_movendo = a.gs_kt > 3 ? cont_movendo + 1 : 0;
  cont_parado = a.gs_kt < 1 && (!a.motores || a.freio_estac) ? cont_parado + 1 : 0;

  // 8. Phase rules: exactly one branch. No rule tests the phase after changing it,
  // so "fase" still holds the phase noted before the rules.
  if (decolou) {
    // voou stays true after an accepted landing, so a takeoff with it already set is a go-around.
    // The original takeoff time is kept and no second one is recorded.
    if (!voou) {
      voou = true;
      horas.decolagem = utc(*relogio_);
      mudar_fase(SUBIDA);
    } else {
      mudar_fase(SUBIDA);
      evento("Arremetida após o toque", "alerta", 0);
    }
  } else if (tocou) {
    // Stays 0 when the takeoff time is unset or unreadable, leaving the height test to decide.
    double no_ar_s = 0;
    if (auto dec = ler_hora(horas.decolagem)) no_ar_s = relogio_->agora() - *dec;
    // Either enough time or enough height makes it a flight. After a go-around both still run from
    // the first takeoff, and each accepted touch overwrites the landing time and rate.
    if (no_ar_s >= MIN_NO_AR_S || agl_max >= MIN_AGL_VOO) {
      horas.pouso = utc(*relogio_);
      toque_fpm = toque_candidato ? arredondar(*toque_candidato) : 0;
      mudar_fase(POUSO);
      evento("Toque com " + std::to_string(*toque_fpm) + " fpm");
    } else {
      evento("Saída do solo descartada (" + inteiro(no_ar_s) + " s, " + inteiro(agl_max) +
             " ft) — não conta como voo");
      // Clearing these makes the next takeoff count as the first one, with fresh maxima. Fuel,
      // distance and airborne time already added are kept.
      voou = false;
      horas.decolagem.reset();
      agl_max = 0;
      alt_max = 0;
      mudar_fase(TAXI);
    }
    toque_candidato.reset();
  } else if (no_chao) {
    if (!voou) {
      if (fase == EMBARQUE && cont_movendo >= 3) {
        // Must run before horas.saida is set below, since the unset time is what marks this as the
        // first departure. comb_saida then stays as the fuel at the gate.
        if (!horas.saida && comb_atual) {
          comb_saida = comb_atual;
          evento("Saída do portão — combustível a bordo " + inteiro(*comb_atual) + " kg");
        }
        if (!horas.saida) horas.saida = utc(*relogio_);
        // Moving with the engines off is taken as being pushed, even when the simulator does not
        // report a pushback.
        mudar_fase(a.pushback || !a.motores ? PUSHBACK : TAXI);
      } else if (fase == PUSHBACK && a.motores && cont_movendo >= 3 && !a.pushback) {
        mudar_fase(TAXI);
      } else if ((fase == TAXI || fase == PUSHBACK) && a.ias_kt > 40) {
        // Entering above 40 kt and leaving below 30 kt keeps a speed wavering around one value
        // from flipping the phase. Slowing down again covers a rejected takeoff.
        mudar_fase(DECOLAGEM);
      } else if (fase == DECOLAGEM && a.ias_kt < 30) {
        mudar_fase(TAXI);
      }
    } else if (horas.pouso) {
      if (fase == POUSO && a.gs_kt < 35) {
        mudar_fase(TAXI_CHEGADA);
      } else if (fase == TAXI_CHEGADA && cont_parado >= CONFIRMA_PARADO_S) {
        // A confirmed stop after landing ends the flight and fixes the arrival time.
        horas.chegada = utc(*relogio_);
        terminou = true;
        mudar_fase(CHEGADA);
      } else if (fase == CHEGADA && cont_movendo >= 5) {
        // Rolling again for five samples reopens the flight. The arrival time stays in place until
        // the next confirmed stop overwrites it.
        terminou = false;
        mudar_fase(TAXI_CHEGADA);
      }
    }
  } else {
    // The first matching rule wins, so the order matters: at 2000 ft above ground and -800 fpm
    // both approach and descent would fit, and approach is tested first.
    const double vs = a.vs_fpm, agl = a.agl_ft;
    if (fase == POUSO || fase == TAXI_CHEGADA) {
      // A confirmed takeoff already sets this phase; the rule also covers a restored state whose
      // phase says landed while no_chao says airborne.
      mudar_fase(SUBIDA);
    } else if (agl < 2500 && vs < -200 && (fase == DESCIDA || fase == CRUZEIRO || fase == SUBIDA)) {
      mudar_fase(APROXIMACAO);
    } else if (vs > 500 && fase != SUBIDA && agl > 1000) {
      mudar_fase(SUBIDA);
    } else if (vs < -500 && fase != DESCIDA && fase != APROXIMACAO) {
      // Approach is excluded above so that a steep final does not fall back to descent.
      mudar_fase(DESCIDA);
    } else if (std::fabs(vs) < 300 && a.alt_ft > 0.85 * alt_max && a.alt_ft > 5000 &&
               (fase == SUBIDA || fase == DESCIDA)) {
      // Near-level flight counts as cruise when close to the highest altitude so far. With a
      // maximum of 36000 ft the bound is 30600, so levelling at 20000 ft on the way down stays a
      // descent.
      mudar_fase(CRUZEIRO);
    }
  }

  // 9. Infractions; texts are built only when a condition holds.
  const bool no_ar = !no_chao;
  {
    // The thresholds leave a margin around the limits named in the text: 253 kt at 9000 ft, or 280
    // kt at 9900 ft, records nothing.
    const bool ativa = no_ar && a.alt_ft < 9800 && a.ias_kt > 255;
    _infracao("vel", ativa,
              ativa ? "Acima de 250 kt abaixo de 10.000 ft (" + inteiro(a.ias_kt) + " kt a " +
                          inteiro(a.alt_ft) + " ft)"
                    : std::string(),
              PEN_VELOCIDADE);
  }
  if (no_ar && a.alt_ft < 9500 && a.agl_ft > 300 && !a.luz_pouso &&
      (fase == SUBIDA || fase == DESCIDA || fase == APROXIMACAO)) {
    // An approach counts as descent.
    const char* chave = fase == SUBIDA ? "subida" : "descida";
    // Charged once for the climb and once for the descent side, however often the light is
    // switched. luz_punida is saved with the state, so a restored tracker does not charge again.
    if (std::find(luz_punida.begin(), luz_punida.end(), chave) == luz_punida.end()) {
      luz_punida.emplace_back(chave);
      evento(std::string("Luz de pouso desligada abaixo de 10.000 ft na ") + chave, "alerta",
             PEN_LUZES);
    }
  }
  _infracao("slew", a.slew, a.slew ? "Modo slew usado" : std::string(), PEN_SLEW);
  {
    const bool ativa = no_ar && a.taxa_sim > 1.01;
    std::string texto;
    if (ativa) {
      // As printf's %g (six significant digits), with a point whatever the locale.
      char buf[64];
      auto [fim, ec] =
          std::to_chars(buf, buf + sizeof buf, a.taxa_sim, std::chars_format::general, 6);
      texto =
          "Simulação acelerada (" + std::string(buf, ec == std::errc() ? fim : buf) + "x) em voo";
    }
    _infracao("rate", ativa, std::move(texto), PEN_ACELERADO);
  }
  {
    const bool ativa = a.freio_estac && a.gs_kt > 5;
    _infracao("freio", ativa,
              ativa ? "Freio de estacionamento acionado em movimento" : std::string(), PEN_FREIO);
  }

  // 10. Positions, in tracker time.
  if (t - ult_pos_t >= intervalo) {
    // Set to t and not advanced by one interval, so a late sample yields one position instead of a
    // burst to catch up.
    ult_pos_t = t;
    posicoes.push_back(Posicao{utc(*relogio_), arredondar(a.lat, 5), arredondar(a.lon, 5),
                               arredondar(a.alt_ft), arredondar(a.gs_kt), arredondar(a.proa),
                               arredondar(a.vs_fpm), fase});
  }

  // 11.
  ult = a;
}

int Rastreador::nota_prevista() const {
  // Summed as doubles: penalties restored from a damaged file may be huge, and
  // the score is clamped anyway.
  double soma = 0;
  for (const Evento& e : eventos) soma += static_cast<double>(e.penalidade);
  // The landing penalty is not stored as an event but added here from the latest accepted touch,
  // so the event penalties alone do not make up the score.
  if (toque_fpm) soma += penalidade_pouso(static_cast<double>(*toque_fpm));
  return static_cast<int>(std::clamp(100.0 - soma, 0.0, 100.0));
}

long long Rastreador::minutos() const {
  // Departure falls back to takeoff, and arrival falls back to landing and then to the present
  // moment, so the count runs on during the flight. Exact halves round to even: 12:00:00 to
  // 13:30:30 is 90.5 and gives 90. A clock set back gives 0.
  auto inicio = ler_hora(horas.saida);
  if (!inicio) inicio = ler_hora(horas.decolagem);
  if (!inicio) return 0;
  auto fim = ler_hora(horas.chegada);
  if (!fim) fim = ler_hora(horas.pouso);
  const double ate = fim ? *fim : relogio_->agora();
  return std::max(0LL, arredondar((ate - *inicio) / 60.0));
}

std::optional<long long> Rastreador::combustivel_usado() const {
  // Estimates are tried from best to weakest: the summed burn, then gate fuel minus current fuel,
  // then the first reading minus the current one. The last is floored at 0 because refuelling can
  // leave more than at the start, and without any reading there is no value.
  if (comb_queimado > 0) return arredondar(comb_queimado);
  if (comb_saida && comb_atual && *comb_saida > *comb_atual)
    return arredondar(*comb_saida - *comb_atual);
  if (!comb_inicial || !comb_atual) return std::nullopt;
  return std::max(0LL, arredondar(*comb_inicial - *comb_atual));
}

Json Rastreador::pirep(const std::string& comentario) const {
  const auto comb = combustivel_usado();
  // A report made before the confirmed stop uses the present time as arrival, while the other
  // times stay null if unset. Position is that of the last sample.
  return Json{{"hora_saida", json_ou_nulo(horas.saida)},
              {"hora_decolagem", json_ou_nulo(horas.decolagem)},
              {"hora_pouso", json_ou_nulo(horas.pouso)},
              {"hora_chegada", horas.chegada ? *horas.chegada : utc(*relogio_)},
              {"minutos_voo", minutos()},
              {"combustivel_kg", json_ou_nulo(comb)},
              {"distancia_nm", arredondar(distancia, 1)},
              {"taxa_pouso_fpm", json_ou_nulo(toque_fpm)},
              {"lat", ult ? Json(ult->lat) : Json(nullptr)},
              {"lon", ult ? Json(ult->lon) : Json(nullptr)},
              {"comentario", comentario}};
}

// The keys must match the ones de_dict() looks up, or a field silently returns to its initial
// value. The clock is not part of the state and has to be supplied again.
Json Rastreador::para_dict() const {
  Json ev = Json::array();
  for (const Evento& e : eventos) ev.push_back(para_json(e));
  Json pos = Json::array();
  for (const Posicao& p : posicoes) pos.push_back(para_json(p));
  Json fl = Json::object();
  for (const auto& [chave, valor] : flags) fl[chave] = valor;
  return Json{{"fase", fase},
              {"eventos", std::move(ev)},
              {"posicoes", std::move(pos)},
              {"horas",
               {{"saida", json_ou_nulo(horas.saida)},
                {"decolagem", json_ou_nulo(horas.decolagem)},
                {"pouso", json_ou_nulo(horas.pouso)},
                {"chegada", json_ou_nulo(horas.chegada)}}},
              {"comb_inicial", json_ou_nulo(comb_inicial)},
              {"comb_atual", json_ou_nulo(comb_atual)},
              {"comb_queimado", comb_queimado},
              {"comb_saida", json_ou_nulo(comb_saida)},
              {"distancia", distancia},
              {"toque_fpm", json_ou_nulo(toque_fpm)},
              {"voou", voou},
              {"terminou", terminou},
              {"ult", ult ? para_json(*ult) : Json(nullptr)},
              {"ult_pos_t", ult_pos_t},
              {"intervalo", intervalo},
              {"vs_recentes", vs_recentes},
              {"alt_max", alt_max},
              {"agl_max", agl_max},
              {"flags", std::move(fl)},
              {"luz_punida", luz_punida},
              {"t", t},
              {"no_chao", no_chao},
              {"cont_troca", cont_troca},
              {"t_no_ar", t_no_ar},
              {"cont_parado", cont_parado},
              {"cont_movendo", cont_movendo},
              {"toque_candidato", json_ou_nulo(toque_candidato)}};
}

Rastreador Rastreador::de_dict(const Json& obj, const Relogio& relogio) {
  // The interval given here holds unless a valid stored one replaces it; input that is not an
  // object yields this fresh tracker.
  Rastreador r(30, relogio);
  if (!obj.is_object()) return r;

  // Each key is taken only when its whole value reads back with the right type;
  // otherwise it keeps its initial value, as a missing key does.
  auto com = [&](const char* chave, auto ler, auto aplicar) {
    auto it = obj.find(chave);
    if (it == obj.end()) return;
    // For nullable fields v holds another optional: an empty outer one skips the key, while an
    // empty inner one is applied and clears the field.
    if (auto v = ler(*it)) aplicar(std::move(*v));
  };
  auto numero = [&](const char* chave, double& destino) {
    com(chave, ler_numero, [&](double v) { destino = v; });
  };
  auto numero_ou_nulo = [&](const char* chave, std::optional<double>& destino) {
    com(
        chave, [](const Json& v) { return ler_ou_nulo(v, ler_numero); },
        [&](std::optional<double> v) { destino = v; });
  };
  // Sample counters only grow by one per sample: a negative or huge stored value
  // comes from a damaged file and would overflow at the next sample.
  auto contagem = [&](const char* chave, long long& destino) {
    com(
        chave,
        [](const Json& v) {
          auto x = inteiro_json(v);
          return x && *x >= 0 && *x <= INT_MAX ? x : std::nullopt;
        },
        [&](long long v) { destino = v; });
  };
  auto booleano = [&](const char* chave, bool& destino) {
    com(chave, ler_booleano, [&](bool v) { destino = v; });
  };

  com("fase", ler_fase, [&](std::string v) { r.fase = std::move(v); });
  com(
      "eventos", [](const Json& v) { return ler_lista<Evento>(v, ler_evento); },
      [&](std::vector<Evento> v) { r.eventos = std::move(v); });
  com(
      "posicoes", [](const Json& v) { return ler_lista<Posicao>(v, ler_posicao); },
      [&](std::vector<Posicao> v) { r.posicoes = std::move(v); });
  com("horas", ler_horas, [&](Horas v) { r.horas = std::move(v); });
  numero_ou_nulo("comb_inicial", r.comb_inicial);
  numero_ou_nulo("comb_atual", r.comb_atual);
  numero("comb_queimado", r.comb_queimado);
  numero_ou_nulo("comb_saida", r.comb_saida);
  numero("distancia", r.distancia);
  com(
      "toque_fpm",
      [](const Json& v) {
        auto x = ler_ou_nulo(v, inteiro_json);
        // Stored positive; a negative rate cannot come from this tracker.
        if (x && *x && **x < 0) return decltype(x){};
        return x;
      },
      [&](std::optional<long long> v) { r.toque_fpm = v; });
  booleano("voou", r.voou);
  booleano("terminou", r.terminou);
  com(
      "ult",
      [](const Json& v) -> std::optional<std::optional<Amostra>> {
        if (v.is_null()) return std::optional<Amostra>{};
        // The sample reader reports errors by throwing; turning that into nullopt lets a damaged
        // sample cost just this key and not the whole restore.
        try {
          return std::optional<Amostra>{amostra_de_json(v)};
        } catch (const std::exception&) {
          return std::nullopt;
        }
      },
      [&](std::optional<Amostra> v) { r.ult = v; });
  numero("ult_pos_t", r.ult_pos_t);
  com(
      "intervalo",
      [](const Json& v) {
        auto x = ler_numero(v);
        // Zero or less would record a position at every sample. NaN fails the comparison and is
        // refused too.
        return x && *x > 0 ? x : std::nullopt;
      },
      [&](double v) { r.intervalo = v; });
  com(
      "vs_recentes", [](const Json& v) { return ler_lista<double>(v, ler_numero); },
      [&](std::vector<double> v) {
        // New entries are appended at the end, so cutting from the front keeps the latest ones.
        if (v.size() > MAX_VS_RECENTES) v.erase(v.begin(), v.end() - MAX_VS_RECENTES);
        r.vs_recentes = std::move(v);
      });
  numero("alt_max", r.alt_max);
  numero("agl_max", r.agl_max);
  // Restoring the flags keeps an infraction that was under way when the state was saved from being
  // charged a second time.
  com("flags", ler_flags, [&](auto v) { r.flags = std::move(v); });
  com(
      "luz_punida", [](const Json& v) { return ler_lista<std::string>(v, ler_texto); },
      [&](std::vector<std::string> v) { r.luz_punida = std::move(v); });
  // Belongs with ult_pos_t: the gap between the two decides when the next position is due.
  numero("t", r.t);
  booleano("no_chao", r.no_chao);
  contagem("cont_troca", r.cont_troca);
  numero("t_no_ar", r.t_no_ar);
  contagem("cont_parado", r.cont_parado);
  contagem("cont_movendo", r.cont_movendo);
  numero_ou_nulo("toque_candidato", r.toque_candidato);
  return r;
}

}  // namespace darevuze::rastreio
