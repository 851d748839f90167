// Companhia: opening the file, seeding a new one, and the day's timetable rows.
// The handlers of the site's requests live in companhia_*.cpp, one file per group.
#include "tools/site-local/companhia.h"

#include <algorithm>
#include <set>

#include "tools/site-local/avaliacao.h"
#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/cripto.h"
#include "tools/site-local/tempo_local.h"
#include "tools/site-local/transacao.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

namespace {

// Seeded past flights of the first demo pilot: days ago, flight, leg, minutes
// late at the gate, touchdown, alerts, and the administration's word.
struct VooPassado {
  // Days before the current Brasília date; _semear_historico subtracts it to find the flight's
  // day.
  int dias;
  std::string_view numero;
  // Matched together with numero, since the legs of a multi-leg flight share one number.
  int perna;
  int atraso;
  // Feet per minute as a positive number; the minus sign is added only in the text of the
  // touchdown event.
  long long toque;
  // Text and penalty points of each alert, in the order in which they are written as events.
  std::vector<std::pair<std::string, long long>> alertas;
  // When empty, the flight keeps the status that avaliar works out; a value replaces it.
  std::optional<std::string> status_admin;
  std::optional<std::string> comentario_admin;
};

// The list is built on the first call and shared afterwards, so the returned reference stays
// valid. Only the flight of 52 days ago sets status_admin; the one of 24 days ago has a comment
// alone and so keeps its computed status.
const std::vector<VooPassado>& historico_demo() {
  static const std::vector<VooPassado> h = {
      {3, "ZAV1010", 1, 4, 180, {}, {}, {}},
      {9,
       "ZAV1300",
       1,
       9,
       320,
       {{"Luz de pouso desligada abaixo de 10.000 ft na subida", 5}},
       {},
       {}},
      {15, "ZAV2310", 1, 22, 410, {}, {}, {}},
      {24, "ZAV1310", 1, 2, 95, {}, {}, std::string("Pouso exemplar. Parabéns!")},
      {33,
       "ZAV1400",
       1,
       12,
       520,
       {{"Acima de 250 kt abaixo de 10.000 ft (268 kt a 8400 ft)", 5}},
       {},
       {}},
      {41, "ZAV1500", 1, 35, 610, {{"Modo slew usado", 10}}, {}, {}},
      {52,
       "ZAV1021",
       1,
       6,
       720,
       {{"Simulação acelerada (4x) em voo", 10},
        {"Freio de estacionamento acionado em movimento", 10}},
       std::string("reprovado"),
       std::string("Simulação acelerada e pouso muito duro. Refaça o trecho.")},
      {63, "ZAV1301", 1, 0, 240, {}, {}, {}},
      {75, "ZAV1020", 1, 14, 150, {}, {}, {}},
  };
  return h;
}

// Flights of the second demo pilot, built once like the list above. An entry has to name a flight
// and leg that gerar_horario yields for that day, otherwise _semear_historico passes over it.
const std::vector<VooPassado>& historico_demo_2() {
  static const std::vector<VooPassado> h = {
      {2, "ZAV1100", 1, 3, 260, {}, {}, {}},
      {12, "ZAV2400", 2, 8, 330, {}, {}, {}},
  };
  return h;
}

// Older flights of the first demo pilot, so that the statistics span half a year:
// routes flown again, and an approved touchdown past 600 fpm.
const std::vector<VooPassado>& historico_demo_antigo() {
  static const std::vector<VooPassado> h = {
      {88, "ZAV1010", 1, 5, 640, {}, {}, {}},
      {97, "ZAV1300", 1, 0, 130, {}, {}, {}},
      {112, "ZAV1311", 1, 18, 205, {}, {}, {}},
      {126, "ZAV1020", 1, 3, 60, {}, {}, {}},
      {143,
       "ZAV1301",
       1,
       7,
       280,
       {{"Luz de pouso desligada abaixo de 10.000 ft na descida", 5}},
       {},
       {}},
      {161, "ZAV1010", 1, 11, 170, {}, {}, {}},
  };
  return h;
}

}  // namespace

// --- Setting up -------------------------------------------------------------

Companhia::Companhia(const std::filesystem::path& arquivo, const Relogio& relogio, int iteracoes)
    : banco_(arquivo), relogio_(relogio), iteracoes_(iteracoes) {
  // Holds the lock for the whole setup. _travar can't be used from here, because it would lock the
  // same non-recursive mutex again.
  std::lock_guard<std::mutex> trava(m_);
  _criar_esquema();
  bool novo = true;
  {
    // The inner block finalizes this query before the seeding transaction begins.
    auto c = banco_.preparar("SELECT valor FROM meta WHERE chave = 'semeado'");
    novo = !c.passo();
  }
  if (novo) {
    // The marker 'semeado' is committed together with the seeded rows, so a file carries it only
    // once its pilots and history are in place. The history needs the pilots' ids, so _semear_base
    // goes first.
    Transacao t(banco_);
    _semear_base();
    _semear_historico();
    _semear_colega();
    banco_.preparar("INSERT INTO meta(chave, valor) VALUES ('semeado', ?)")
        .ligar(0, utc_texto(relogio_.agora()))
        .executar();
    t.commit();
  }
  // Runs for old and new files alike, and opens a transaction of its own, so it stands between the
  // two seeding transactions. On a new file it needs the pilots already stored, because it also
  // makes the day's bookings for two of them.
  _garantir_horario();
  if (novo) {
    // Comes after the timetable because it picks from today's rows and looks for a flight that
    // another pilot already holds.
    Transacao t(banco_);
    _semear_demo_hoje();
    t.commit();
  }
}

// Entry point for work on the database: takes the mutex, brings the timetable up to the current
// day and hands the lock to the caller, who has to keep it for as long as the data is used. A
// process left running past midnight gets its new day here, on the next call. If the refresh
// throws, the lock is released on the way out.
std::unique_lock<std::mutex> Companhia::_travar() {
  std::unique_lock<std::mutex> trava(m_);
  _garantir_horario();
  return trava;
}

// Runs at each opening. IF NOT EXISTS leaves existing tables as they are, so a column added to
// this text doesn't reach files that already have the table. The UNIQUE key of horario is what
// lets _garantir_horario insert a day again without duplicates. In voos, reserva_id and horario_id
// may be NULL, as they are for seeded history, so each flight carries its own copy of number,
// airports and aircraft.
void Companhia::_criar_esquema() {
  banco_.executar_fixo(R"(
CREATE TABLE IF NOT EXISTS meta(chave TEXT PRIMARY KEY, valor TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS patentes(ordem INTEGER PRIMARY KEY, nome TEXT NOT NULL,
  horas REAL NOT NULL, tipos TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS pilotos(id INTEGER PRIMARY KEY, codigo TEXT NOT NULL UNIQUE,
  email TEXT NOT NULL UNIQUE, nome TEXT NOT NULL, sal TEXT NOT NULL, hash TEXT NOT NULL,
  iteracoes INTEGER NOT NULL, horas_base REAL NOT NULL DEFAULT 0, simbrief_usuario TEXT);
CREATE TABLE IF NOT EXISTS chaves(hash TEXT PRIMARY KEY,
  piloto_id INTEGER NOT NULL REFERENCES pilotos(id), criada TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS aeroportos(icao TEXT PRIMARY KEY, nome TEXT NOT NULL,
  cidade TEXT NOT NULL, lat REAL NOT NULL, lon REAL NOT NULL, ordem INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS aeronaves(matricula TEXT PRIMARY KEY, icao_tipo TEXT NOT NULL,
  modelo TEXT);
CREATE TABLE IF NOT EXISTS horario(id INTEGER PRIMARY KEY, numero TEXT NOT NULL,
  perna INTEGER NOT NULL, pernas INTEGER NOT NULL, data_voo TEXT NOT NULL,
  origem TEXT NOT NULL, destino TEXT NOT NULL, partida_local TEXT NOT NULL,
  chegada_local TEXT NOT NULL, partida_utc TEXT NOT NULL, chegada_utc TEXT NOT NULL,
  partida_epoch REAL NOT NULL, chegada_epoch REAL NOT NULL, duracao_min INTEGER NOT NULL,
  distancia_nm REAL NOT NULL, matricula TEXT NOT NULL, icao_tipo TEXT NOT NULL,
  rota_voo TEXT, madrugada INTEGER NOT NULL, UNIQUE(numero, perna, data_voo));
CREATE TABLE IF NOT EXISTS reservas(id INTEGER PRIMARY KEY,
  piloto_id INTEGER NOT NULL REFERENCES pilotos(id),
  horario_id INTEGER NOT NULL REFERENCES horario(id), estado TEXT NOT NULL,
  criada TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS voos(id INTEGER PRIMARY KEY,
  piloto_id INTEGER NOT NULL REFERENCES pilotos(id), reserva_id INTEGER, horario_id INTEGER,
  numero TEXT, origem TEXT NOT NULL, destino TEXT NOT NULL, matricula TEXT,
  icao_tipo TEXT NOT NULL, data TEXT NOT NULL, partida_prevista TEXT, sim TEXT,
  estado TEXT NOT NULL, iniciado TEXT NOT NULL, nota INTEGER, hora_saida TEXT,
  hora_decolagem TEXT, hora_pouso TEXT, hora_chegada TEXT, minutos_voo INTEGER,
  combustivel_kg INTEGER, distancia_nm REAL, taxa_pouso_fpm INTEGER, lat REAL, lon REAL,
  comentario TEXT, comentario_admin TEXT, observacoes TEXT);
CREATE TABLE IF NOT EXISTS posicoes(id INTEGER PRIMARY KEY,
  voo_id INTEGER NOT NULL REFERENCES voos(id), t TEXT, lat REAL NOT NULL, lon REAL NOT NULL,
  alt_ft INTEGER, vel_kt INTEGER, proa INTEGER, vs_fpm INTEGER, fase TEXT);
CREATE TABLE IF NOT EXISTS eventos(id INTEGER PRIMARY KEY,
  voo_id INTEGER NOT NULL REFERENCES voos(id), t TEXT, tipo TEXT NOT NULL,
  texto TEXT NOT NULL, penalidade INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS reservas_piloto ON reservas(piloto_id, estado);
CREATE INDEX IF NOT EXISTS reservas_horario ON reservas(horario_id);
CREATE INDEX IF NOT EXISTS voos_piloto ON voos(piloto_id, estado);
CREATE INDEX IF NOT EXISTS eventos_voo ON eventos(voo_id);
CREATE INDEX IF NOT EXISTS posicoes_voo ON posicoes(voo_id);
CREATE INDEX IF NOT EXISTS horario_data ON horario(data_voo);
)");
}

// Plain inserts, so a second run on the same file would fail on the primary keys; the 'semeado'
// marker keeps it to new files. The array position becomes ordem for ranks and airports, so
// reordering those arrays changes the stored order.
void Companhia::_semear_base() {
  for (std::size_t i = 0; i < PATENTES.size(); ++i)
    banco_.preparar("INSERT INTO patentes(ordem, nome, horas, tipos) VALUES (?, ?, ?, ?)")
        .ligar(0, static_cast<std::int64_t>(i))
        .ligar(1, PATENTES[i].nome)
        .ligar(2, PATENTES[i].horas)
        .ligar(3, PATENTES[i].tipos)
        .executar();
  for (std::size_t i = 0; i < AEROPORTOS.size(); ++i) {
    const auto& a = AEROPORTOS[i];
    banco_
        .preparar(
            "INSERT INTO aeroportos(icao, nome, cidade, lat, lon, ordem) VALUES (?,?,?,?,?,?)")
        .ligar(0, a.icao)
        .ligar(1, a.nome)
        .ligar(2, a.cidade)
        .ligar(3, a.lat)
        .ligar(4, a.lon)
        .ligar(5, static_cast<std::int64_t>(i))
        .executar();
  }
  // An aircraft without a model gets NULL: the empty optional reaches the nullopt overload of
  // ligar.
  for (const auto& a : FROTA)
    banco_.preparar("INSERT INTO aeronaves(matricula, icao_tipo, modelo) VALUES (?, ?, ?)")
        .ligar(0, a.matricula)
        .ligar(1, a.icao_tipo)
        .ligar(2, a.modelo ? std::optional<std::string>(std::string(*a.modelo)) : std::nullopt)
        .executar();
  for (const auto& p : PILOTOS_DEMO) {
    // No built-in password: each new file gets its own, shown once at start.
    const std::string senha = senha_aleatoria();
    // Each pilot has a separate salt, so equal passwords would still give different hashes. The
    // iteration count is stored in the row as well, because the hash can be recomputed only with
    // the count that made it.
    const std::string sal = aleatorio_hex(16);
    banco_
        .preparar(
            "INSERT INTO pilotos(codigo, email, nome, sal, hash, iteracoes, horas_base, "
            "simbrief_usuario) VALUES (?,?,?,?,?,?,?,?)")
        .ligar(0, p.codigo)
        .ligar(1, p.email)
        .ligar(2, p.nome)
        .ligar(3, sal)
        .ligar(4, hash_senha(senha, sal, iteracoes_))
        .ligar(5, iteracoes_)
        .ligar(6, p.horas_base)
        .ligar(7, p.simbrief ? std::optional<std::string>(std::string(*p.simbrief)) : std::nullopt)
        .executar();
    // The table receives only salt and hash, so the clear password has to be kept here to be
    // shown.
    senhas_novas_.emplace_back(std::string(p.codigo), senha);
  }
}

// Writes one finished flight and its events, inventing the times from the timetable row and the
// delay. The row's aircraft type and destination have to be known to tipo_aeronave and
// aeroporto_semente, since both results are dereferenced. reserva_id and horario_id are left NULL;
// callers that have a booking fill them in afterwards with the returned id.
std::int64_t Companhia::_inserir_voo_passado(
    std::int64_t piloto, const LinhaHorario& l, int atraso_min, long long toque,
    const std::vector<std::pair<std::string, long long>>& alertas,
    std::optional<std::string> status_admin, std::optional<std::string> comentario_admin) {
  const auto* tipo = tipo_aeronave(l.icao_tipo);
  const auto* destino = aeroporto_semente(l.destino);
  // Times are in epoch seconds: 12 minutes of taxi, duration less 20 in the air, 6 to the gate. A
  // 60-minute flight leaving 4 minutes late goes at +4, takes off at +16, lands at +56 and arrives
  // at +62 from the planned departure. Gate to gate is thus always 2 minutes under the scheduled
  // duration, here 58.
  const double saida = l.partida_epoch + atraso_min * 60.0;
  const double decolagem = saida + 12 * 60.0;
  const double pouso = decolagem + (l.duracao_min - 20) * 60.0;
  const double chegada = pouso + 6 * 60.0;
  const long long minutos = rastreio::arredondar((chegada - saida) / 60.0);
  // Burn counts only the time in the air: at 2400 kg per hour, the 40 minutes of a 60-minute
  // flight give 1600 kg.
  const long long comb = rastreio::arredondar(tipo->queima_kg_h * (pouso - decolagem) / 3600.0);

  std::vector<EventoNota> para_nota;
  for (const auto& [texto, pen] : alertas) para_nota.push_back({texto, pen});
  Avaliacao av = avaliar(para_nota, toque);
  // The administration's word replaces only the status; the score and remarks still come from
  // avaliar, so a flight turned down by hand keeps its computed score.
  const std::string status = status_admin.value_or(av.status);
  Json obs = av.observacoes;

  // The NULL and text literals in VALUES take no parameter, so the bind positions run behind the
  // column positions: numero is the fourth column but parameter 1. Adding a column means
  // renumbering the binds after it. The stored position is the destination airport's.
  banco_
      .preparar(
          "INSERT INTO voos(piloto_id, reserva_id, horario_id, numero, origem, destino, "
          "matricula, icao_tipo, data, partida_prevista, sim, estado, iniciado, nota, "
          "hora_saida, hora_decolagem, hora_pouso, hora_chegada, minutos_voo, combustivel_kg, "
          "distancia_nm, taxa_pouso_fpm, lat, lon, comentario, comentario_admin, observacoes) "
          "VALUES (?,NULL,NULL,?,?,?,?,?,?,?,'MSFS',?,?,?,?,?,?,?,?,?,?,?,?,?,'',?,?)")
      .ligar(0, piloto)
      .ligar(1, l.numero)
      .ligar(2, l.origem)
      .ligar(3, l.destino)
      .ligar(4, l.matricula)
      .ligar(5, l.icao_tipo)
      .ligar(6, l.data_voo)
      .ligar(7, utc_texto(l.partida_epoch))
      .ligar(8, status)
      .ligar(9, utc_texto(saida - 15 * 60.0))
      .ligar(10, av.nota)
      .ligar(11, utc_texto(saida))
      .ligar(12, utc_texto(decolagem))
      .ligar(13, utc_texto(pouso))
      .ligar(14, utc_texto(chegada))
      .ligar(15, static_cast<std::int64_t>(minutos))
      .ligar(16, static_cast<std::int64_t>(comb))
      .ligar(17, rastreio::arredondar(l.distancia_nm * 1.03, 1))
      .ligar(18, static_cast<std::int64_t>(toque))
      .ligar(19, destino->lat)
      .ligar(20, destino->lon)
      .ligar(21, comentario_admin)
      .ligar(22, json_texto(obs))
      .executar();
  // Taken before the events are written, because each of them inserts a row of its own.
  const std::int64_t voo = banco_.ultimo_id();

  auto evento = [&](double t, std::string_view tipo_ev, const std::string& texto, long long pen) {
    banco_.preparar("INSERT INTO eventos(voo_id, t, tipo, texto, penalidade) VALUES (?,?,?,?,?)")
        .ligar(0, voo)
        .ligar(1, utc_texto(t))
        .ligar(2, tipo_ev)
        .ligar(3, texto)
        .ligar(4, static_cast<std::int64_t>(pen))
        .executar();
  };
  // Fuel on board is the burn plus 1800 kg left over, so a burn of 1600 kg shows 3400 kg. Both
  // opening events show the same figure.
  const long long a_bordo = comb + 1800;
  evento(saida - 15 * 60.0, "info",
         "Darevuze iniciado — combustível a bordo " + std::to_string(a_bordo) + " kg", 0);
  evento(saida, "info", "Saída do portão — combustível a bordo " + std::to_string(a_bordo) + " kg",
         0);
  evento(saida + 60, "fase", "Táxi", 0);
  evento(decolagem, "fase", "Decolagem", 0);
  evento(decolagem + 60, "fase", "Subida", 0);
  // Alerts follow one minute apart. The time is advanced before use, so the first falls 180
  // seconds after takeoff and the second at 240.
  double t_alerta = decolagem + 120;
  for (const auto& [texto, pen] : alertas) evento(t_alerta += 60, "alerta", texto, pen);
  // Descent is placed 25 minutes before landing, but never earlier than a minute after the last
  // alert. With only 20 minutes in the air, the first value would lie 5 minutes before takeoff, so
  // a flight without alerts begins its descent 180 seconds after takeoff instead.
  evento(std::max(pouso - 25 * 60.0, t_alerta + 60), "fase", "Descida", 0);
  evento(pouso, "info", "Toque a -" + std::to_string(toque) + " fpm", 0);
  evento(chegada, "fase", "Chegada", 0);
  return voo;
}

// Rebuilds the timetable of each past day in memory and takes the planned times, route and
// aircraft from it. Those days are not stored in horario, which is why the flights carry no
// horario_id.
void Companhia::_semear_historico() {
  const Dia hoje = dia_brasilia(relogio_.agora());
  auto semear = [&](std::string_view codigo, const std::vector<VooPassado>& voos) {
    std::int64_t piloto = 0;
    {
      auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
      c.ligar(0, codigo);
      // An unknown pilot code ends only this call of the lambda; the other lists are still seeded.
      if (!c.passo()) return;
      piloto = c.inteiro(0);
    }
    for (const auto& v : voos) {
      auto linhas = gerar_horario(hoje - std::chrono::days(v.dias));
      auto it = std::find_if(linhas.begin(), linhas.end(), [&](const LinhaHorario& l) {
        return l.numero == v.numero && l.perna == v.perna;
      });
      // A flight that doesn't run on that day of the timetable is left out, so the history may
      // come out shorter than its list.
      if (it == linhas.end()) continue;
      _inserir_voo_passado(piloto, *it, v.atraso, v.toque, v.alertas, v.status_admin,
                           v.comentario_admin);
    }
  };
  semear(PILOTOS_DEMO[0].codigo, historico_demo());
  semear(PILOTOS_DEMO[0].codigo, historico_demo_antigo());
  semear(PILOTOS_DEMO[1].codigo, historico_demo_2());
}

// --- Timetable --------------------------------------------------------------

void Companhia::_garantir_horario() {
  const Dia hoje = dia_brasilia(relogio_.agora());
  const std::string data = texto_data(hoje);
  if (data == dia_horario_) return;
  {
    auto c = banco_.preparar("SELECT valor FROM meta WHERE chave = 'horario_dia'");
    // The file was already prepared today by an earlier run, so only the date in memory is
    // missing. Going on would cancel and remake the demo bookings.
    if (c.passo() && c.texto(0) == data) {
      dia_horario_ = data;
      return;
    }
  }
  Transacao t(banco_);
  // Tomorrow is needed too, because _linhas_listadas shows its early flights. Its rows are usually
  // there already when that day comes; INSERT OR IGNORE then keeps them with their ids, which
  // bookings refer to.
  for (Dia d : {hoje, hoje + std::chrono::days(1)}) {
    for (const auto& l : gerar_horario(d)) {
      banco_
          .preparar(
              "INSERT OR IGNORE INTO horario(numero, perna, pernas, data_voo, origem, destino, "
              "partida_local, chegada_local, partida_utc, chegada_utc, partida_epoch, "
              "chegada_epoch, duracao_min, distancia_nm, matricula, icao_tipo, rota_voo, "
              "madrugada) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
          .ligar(0, l.numero)
          .ligar(1, l.perna)
          .ligar(2, l.pernas)
          .ligar(3, l.data_voo)
          .ligar(4, l.origem)
          .ligar(5, l.destino)
          .ligar(6, l.partida_local)
          .ligar(7, l.chegada_local)
          .ligar(8, utc_texto(l.partida_epoch))
          .ligar(9, utc_texto(l.chegada_epoch))
          .ligar(10, l.partida_epoch)
          .ligar(11, l.chegada_epoch)
          .ligar(12, l.duracao_min)
          .ligar(13, l.distancia_nm)
          .ligar(14, l.matricula)
          .ligar(15, l.icao_tipo)
          .ligar(16, l.rota_voo)
          .ligar(17, l.madrugada ? 1 : 0)
          .executar();
    }
  }
  banco_.preparar("INSERT OR REPLACE INTO meta(chave, valor) VALUES ('horario_dia', ?)")
      .ligar(0, data)
      .executar();
  // Both steps read the rows just inserted, so they follow the loop. The second pilot goes first,
  // because the colleague then passes over flights that someone else holds.
  _semear_dia(data);
  _semear_colega_dia();
  t.commit();
  // Set only after the commit: if anything above throws, the old date stays and the next call
  // tries again.
  dia_horario_ = data;
}

namespace {
// _linhas reads these columns by position, so any change in their order has to be made there as
// well. The text ends in a space because the filter is appended directly.
constexpr std::string_view SELECAO_LINHA =
    "SELECT id, numero, perna, pernas, data_voo, origem, destino, partida_local, chegada_local, "
    "partida_utc, chegada_utc, partida_epoch, chegada_epoch, duracao_min, distancia_nm, "
    "matricula, icao_tipo, rota_voo, madrugada FROM horario ";
}  // namespace

// `filtro` is fixed SQL from this file; the values are bound in order.
std::vector<Companhia::Linha> Companhia::_linhas(std::string_view filtro,
                                                 const std::vector<std::string>& valores) {
  auto c = banco_.preparar(std::string(SELECAO_LINHA) + std::string(filtro));
  // Every value is bound as text, numbers included. SQLite's column affinity turns them back into
  // numbers when they are compared with INTEGER columns such as id and perna.
  for (std::size_t i = 0; i < valores.size(); ++i) c.ligar(static_cast<int>(i), valores[i]);
  std::vector<Linha> r;
  while (c.passo()) {
    Linha l;
    l.id = c.inteiro(0);
    l.numero = c.texto(1);
    l.perna = static_cast<int>(c.inteiro(2));
    l.pernas = static_cast<int>(c.inteiro(3));
    l.data_voo = c.texto(4);
    l.origem = c.texto(5);
    l.destino = c.texto(6);
    l.partida_local = c.texto(7);
    l.chegada_local = c.texto(8);
    l.partida_utc = c.texto(9);
    l.chegada_utc = c.texto(10);
    l.partida_epoch = c.real(11);
    l.chegada_epoch = c.real(12);
    l.duracao_min = static_cast<int>(c.inteiro(13));
    l.distancia_nm = c.real(14);
    l.matricula = c.texto(15);
    l.icao_tipo = c.texto(16);
    // The route may be NULL, and the optional keeps that apart from an empty text.
    l.rota_voo = c.texto_opc(17);
    l.madrugada = c.inteiro(18) != 0;
    r.push_back(std::move(l));
  }
  return r;
}

std::optional<Companhia::Linha> Companhia::_linha(std::int64_t id) {
  // id is the primary key, so there is one row at most.
  auto r = _linhas("WHERE id = ?", {std::to_string(id)});
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<Companhia::Linha> Companhia::_linha(std::string_view numero, std::int64_t perna,
                                                  std::string_view data) {
  // The UNIQUE key of horario covers exactly these three columns, so again no more than one row
  // can match.
  auto r = _linhas("WHERE numero = ? AND perna = ? AND data_voo = ?",
                   {std::string(numero), std::to_string(perna), std::string(data)});
  if (r.empty()) return std::nullopt;
  return r.front();
}

// Today's flights, then the next early morning's.
std::vector<Companhia::Linha> Companhia::_linhas_listadas() {
  const Dia hoje = dia_brasilia(relogio_.agora());
  auto r = _linhas("WHERE data_voo = ? ORDER BY partida_epoch, numero, perna", {texto_data(hoje)});
  // Only tomorrow's rows marked madrugada are added; today's own early flights are already in the
  // first list. Number and leg settle equal departure times, which keeps the order, and so the
  // seeded choices, repeatable.
  auto prox = _linhas("WHERE data_voo = ? AND madrugada = 1 ORDER BY partida_epoch, numero, perna",
                      {texto_data(hoje + std::chrono::days(1))});
  r.insert(r.end(), prox.begin(), prox.end());
  return r;
}

// Keeps the other demo pilot busy on every new day, so the timetable shows
// flights held and flown by someone else.
void Companhia::_semear_dia(const std::string& data) {
  std::int64_t outro = 0;
  {
    auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
    c.ligar(0, PILOTOS_DEMO[1].codigo);
    if (!c.passo()) return;
    outro = c.inteiro(0);
  }
  // Drops the bookings left from earlier days, except one that belongs to a flight still open. The
  // IS NOT NULL test matters: a single NULL in the subquery would make NOT IN unknown for the
  // remaining ids, and they would not be cancelled.
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'cancelada' WHERE piloto_id = ? AND estado = 'ativa' AND "
          "id NOT IN (SELECT reserva_id FROM voos WHERE estado = 'aberto' AND reserva_id IS NOT "
          "NULL)")
      .ligar(0, outro)
      .executar();

  const double agora = relogio_.agora();
  auto listadas = _linhas_listadas();
  // These point into listadas, which therefore has to stay unchanged until the end of the method.
  std::vector<const Linha*> futuras, passadas;
  for (const auto& l : listadas) {
    // Coming flights count only when they leave more than an hour from now, past ones only when
    // they are today's and have arrived. A flight in between, such as one in the air, goes into
    // neither list.
    if (l.partida_epoch > agora + 3600) futuras.push_back(&l);
    if (l.data_voo == data && l.chegada_epoch < agora) passadas.push_back(&l);
  }
  // Takes the second and fourth coming flights. With three left only the second is booked, and
  // with one left none is.
  for (std::size_t i : {1u, 3u})
    if (i < futuras.size()) _inserir_reserva(outro, futuras[i]->id, "ativa");
  if (!passadas.empty()) {
    // The list is ordered by departure, so the last entry is the latest departure among today's
    // arrived flights. Just after midnight there may be none, and the day then starts without a
    // flown flight.
    const Linha& l = *passadas.back();
    std::int64_t reserva = _inserir_reserva(outro, l.id, "voada");
    std::int64_t voo = _inserir_voo_passado(outro, l, 5, 210, {}, {}, {});
    // Links the flight to its booking and timetable row, which _inserir_voo_passado leaves NULL.
    banco_.preparar("UPDATE voos SET reserva_id = ?, horario_id = ? WHERE id = ?")
        .ligar(0, reserva)
        .ligar(1, l.id)
        .ligar(2, voo)
        .executar();
  }
}

// On a new file the first demo pilot starts with two bookings (one shared with
// the other pilot, one leg of a multi-leg flight) and a flight flown today.
void Companhia::_semear_demo_hoje() {
  std::int64_t piloto = 0;
  {
    auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
    c.ligar(0, PILOTOS_DEMO[0].codigo);
    if (!c.passo()) return;
    piloto = c.inteiro(0);
  }
  const Carreira car = _carreira(piloto);
  // Keeps the choices to aircraft types that the pilot's career allows.
  auto pode = [&](const Linha& l) {
    return std::find(car.tipos.begin(), car.tipos.end(), l.icao_tipo) != car.tipos.end();
  };
  const double agora = relogio_.agora();
  const std::string hoje = texto_data(dia_brasilia(agora));
  auto listadas = _linhas_listadas();
  // Holds ids rather than rows, so that the second search can leave out the flight found by the
  // first. Either search may find nothing, and the pilot then starts with fewer bookings.
  std::set<std::int64_t> escolhidas;
  // Finds the first allowed flight that _outro_piloto reports as held by someone else. This relies
  // on the bookings that _garantir_horario made just before.
  for (const auto& l : listadas)
    if (l.partida_epoch > agora + 3600 && pode(l) && _outro_piloto(piloto, l.id)) {
      escolhidas.insert(l.id);
      break;
    }
  for (const auto& l : listadas)
    if (l.partida_epoch > agora + 3600 && pode(l) && l.pernas > 1 && !escolhidas.count(l.id)) {
      escolhidas.insert(l.id);
      break;
    }
  for (auto id : escolhidas) _inserir_reserva(piloto, id, "ativa");
  // Stops at the first match, so this is the earliest departure among today's arrived flights that
  // the pilot may fly, whereas _semear_dia takes the latest.
  for (const auto& l : listadas)
    if (l.data_voo == hoje && l.chegada_epoch < agora && pode(l)) {
      std::int64_t reserva = _inserir_reserva(piloto, l.id, "voada");
      std::int64_t voo = _inserir_voo_passado(piloto, l, 7, 230, {}, {}, {});
      banco_.preparar("UPDATE voos SET reserva_id = ?, horario_id = ? WHERE id = ?")
          .ligar(0, reserva)
          .ligar(1, l.id)
          .ligar(2, voo)
          .executar();
      break;
    }
}

// The random password is hashed and dropped without being added to senhas_novas_, so it is not
// shown at start. The SimBrief user is left out of the insert and stays NULL.
void Companhia::_semear_colega() {
  const auto& p = COLEGA_DEMO;
  const std::string sal = aleatorio_hex(16);
  banco_
      .preparar(
          "INSERT INTO pilotos(codigo, email, nome, sal, hash, iteracoes, horas_base) "
          "VALUES (?,?,?,?,?,?,?)")
      .ligar(0, p.codigo)
      .ligar(1, p.email)
      .ligar(2, p.nome)
      .ligar(3, sal)
      .ligar(4, hash_senha(senha_aleatoria(), sal, iteracoes_))
      .ligar(5, iteracoes_)
      .ligar(6, p.horas_base)
      .executar();
}

// The colleague's day: yesterday's holdings dropped, then the first coming
// flights that nobody holds and that the first demo pilot may fly.
void Companhia::_semear_colega_dia() {
  auto id_de = [&](std::string_view codigo) -> std::optional<std::int64_t> {
    auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
    c.ligar(0, codigo);
    if (!c.passo()) return std::nullopt;
    return c.inteiro(0);
  };
  const auto colega = id_de(COLEGA_DEMO.codigo);
  const auto demo = id_de(PILOTOS_DEMO[0].codigo);
  if (!colega || !demo) return;  // files made before the colleague existed
  // Same rule as in _semear_dia: active bookings go, unless an open flight uses them.
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'cancelada' WHERE piloto_id = ? AND estado = 'ativa' AND "
          "id NOT IN (SELECT reserva_id FROM voos WHERE estado = 'aberto' AND reserva_id IS NOT "
          "NULL)")
      .ligar(0, *colega)
      .executar();
  // The types come from the first demo pilot's career, not the colleague's, so the held flights
  // are ones that this pilot would otherwise be able to book.
  const auto tipos = _carreira(*demo).tipos;
  const double agora = relogio_.agora();
  int feitas = 0;
  for (const auto& l : _linhas_listadas()) {
    // Checked before each row, so the count never goes past RESERVAS_COLEGA. It may stay below it
    // when too few flights qualify.
    if (feitas == RESERVAS_COLEGA) break;
    if (l.partida_epoch <= agora + 3600) continue;
    if (std::find(tipos.begin(), tipos.end(), l.icao_tipo) == tipos.end()) continue;
    // Passes over flights already held by another pilot, including those that _semear_dia booked a
    // moment earlier.
    if (_outro_piloto(*colega, l.id)) continue;
    _inserir_reserva(*colega, l.id, "ativa");
    ++feitas;
  }
}

}  // namespace darevuze::site_local
