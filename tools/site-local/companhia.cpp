#include "tools/site-local/companhia.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/texto.h"
#include "tools/site-local/avaliacao.h"
#include "tools/site-local/conexoes.h"
#include "tools/site-local/cripto.h"
#include "tools/site-local/erro_pedido.h"
#include "tools/site-local/plano_simbrief.h"
#include "tools/site-local/tempo_local.h"
#include "tools/site-local/transacao.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

struct Companhia::Linha : LinhaHorario {
  std::int64_t id = 0;
  std::string partida_utc, chegada_utc;
};

struct Companhia::Carreira {
  std::string nome, codigo;
  double horas = 0;
  std::int64_t aprovados = 0;
  std::size_t patente = 0;
  std::vector<std::string> tipos;
  std::optional<std::string> simbrief;
};

namespace {

constexpr std::string_view ESTADOS_ARQUIVADOS = "('aprovado','pendente','reprovado')";

// --- Reading request bodies -------------------------------------------------

[[noreturn]] void recusar(int status, const std::string& msg) { throw ErroPedido(status, msg); }

const Json& objeto(const Json& corpo) {
  if (!corpo.is_object()) recusar(400, "O corpo do pedido deve ser um objeto JSON.");
  return corpo;
}

const Json* campo(const Json& o, const char* nome) {
  auto it = o.find(nome);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void campo_invalido(const char* nome) {
  recusar(400, std::string("Campo \"") + nome + "\" inválido.");
}

std::string texto_obrigatorio(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  if (!v->is_string()) campo_invalido(nome);
  return v->get<std::string>();
}

std::optional<std::string> texto_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (!v->is_string()) campo_invalido(nome);
  return v->get<std::string>();
}

std::optional<double> numero_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (!v->is_number()) campo_invalido(nome);
  double x = v->get<double>();
  if (!std::isfinite(x)) campo_invalido(nome);
  return x;
}

bool so_digitos(std::string_view s) {
  return !s.empty() && s.size() <= 15 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whole numbers also come as their text (ids travel as text in paths).
std::optional<std::int64_t> inteiro_opcional(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) return std::nullopt;
  if (auto n = inteiro_json(*v)) return *n;
  if (v->is_string() && so_digitos(v->get<std::string>()))
    return std::stoll(v->get<std::string>());
  campo_invalido(nome);
}

std::int64_t inteiro_obrigatorio(const Json& o, const char* nome) {
  auto v = inteiro_opcional(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  return *v;
}

const Json& lista_obrigatoria(const Json& o, const char* nome) {
  const Json* v = campo(o, nome);
  if (!v) recusar(400, std::string("Campo obrigatório ausente: \"") + nome + "\".");
  if (!v->is_array()) campo_invalido(nome);
  return *v;
}

// An id from the path; anything but digits names nothing here.
std::int64_t id_caminho(std::string_view s, const std::string& nao_achou) {
  if (!so_digitos(s)) recusar(404, nao_achou);
  return std::stoll(std::string(s));
}

// At most 40 bytes, never ending inside a UTF-8 character.
std::string recorte(std::string_view s) {
  if (s.size() <= 40) return std::string(s);
  std::size_t n = 40;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

std::string maiusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string minusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<std::string> dividir(std::string_view s, char sep) {
  std::vector<std::string> r;
  while (!s.empty()) {
    auto i = s.find(sep);
    r.emplace_back(s.substr(0, i));
    if (i == std::string_view::npos) break;
    s.remove_prefix(i + 1);
  }
  return r;
}

std::string nome_perna(const LinhaHorario& l) {
  return l.pernas > 1 ? l.numero + " trecho " + std::to_string(l.perna) : l.numero;
}

// Pilot codes look like ZIV001: three letters and three or four digits.
bool codigo_valido(std::string_view c) {
  if (c.size() < 6 || c.size() > 7) return false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    bool letra = c[i] >= 'A' && c[i] <= 'Z';
    bool digito = c[i] >= '0' && c[i] <= '9';
    if (i < 3 ? !letra : !digito) return false;
  }
  return true;
}

int faixa_pouso(long long fpm) {
  if (fpm < 100) return 0;
  if (fpm < 200) return 1;
  if (fpm < 300) return 2;
  if (fpm < 400) return 3;
  if (fpm < 600) return 4;
  return 5;
}

// Seeded past flights of the first demo pilot: days ago, flight, leg, minutes
// late at the gate, touchdown, alerts, and the administration's word.
struct VooPassado {
  int dias;
  std::string_view numero;
  int perna;
  int atraso;
  long long toque;
  std::vector<std::pair<std::string, long long>> alertas;
  std::optional<std::string> status_admin;
  std::optional<std::string> comentario_admin;
};

const std::vector<VooPassado>& historico_demo() {
  static const std::vector<VooPassado> h = {
      {3, "ZAV1010", 1, 4, 180, {}, {}, {}},
      {9, "ZAV1300", 1, 9, 320, {{"Luz de pouso desligada abaixo de 10.000 ft na subida", 5}}, {}, {}},
      {15, "ZAV2310", 1, 22, 410, {}, {}, {}},
      {24, "ZAV1310", 1, 2, 95, {}, {}, std::string("Pouso exemplar. Parabéns!")},
      {33, "ZAV1400", 1, 12, 520, {{"Acima de 250 kt abaixo de 10.000 ft (268 kt a 8400 ft)", 5}}, {}, {}},
      {41, "ZAV1500", 1, 35, 610, {{"Modo slew usado", 10}}, {}, {}},
      {52, "ZAV1021", 1, 6, 720,
       {{"Simulação acelerada (4x) em voo", 10}, {"Freio de estacionamento acionado em movimento", 10}},
       std::string("reprovado"),
       std::string("Simulação acelerada e pouso muito duro. Refaça o trecho.")},
      {63, "ZAV1301", 1, 0, 240, {}, {}, {}},
      {75, "ZAV1020", 1, 14, 150, {}, {}, {}},
  };
  return h;
}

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
      {143, "ZAV1301", 1, 7, 280, {{"Luz de pouso desligada abaixo de 10.000 ft na descida", 5}}, {}, {}},
      {161, "ZAV1010", 1, 11, 170, {}, {}, {}},
  };
  return h;
}

Json opcional(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

// --- Setting up -------------------------------------------------------------

Companhia::Companhia(const std::filesystem::path& arquivo, const Relogio& relogio, int iteracoes)
    : banco_(arquivo), relogio_(relogio), iteracoes_(iteracoes) {
  std::lock_guard<std::mutex> trava(m_);
  _criar_esquema();
  bool novo = true;
  {
    auto c = banco_.preparar("SELECT valor FROM meta WHERE chave = 'semeado'");
    novo = !c.passo();
  }
  if (novo) {
    Transacao t(banco_);
    _semear_base();
    _semear_historico();
    _semear_colega();
    banco_.preparar("INSERT INTO meta(chave, valor) VALUES ('semeado', ?)")
        .ligar(0, utc_texto(relogio_.agora()))
        .executar();
    t.commit();
  }
  _garantir_horario();
  if (novo) {
    Transacao t(banco_);
    _semear_demo_hoje();
    t.commit();
  }
}

std::unique_lock<std::mutex> Companhia::_travar() {
  std::unique_lock<std::mutex> trava(m_);
  _garantir_horario();
  return trava;
}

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
    banco_.preparar("INSERT INTO aeroportos(icao, nome, cidade, lat, lon, ordem) VALUES (?,?,?,?,?,?)")
        .ligar(0, a.icao)
        .ligar(1, a.nome)
        .ligar(2, a.cidade)
        .ligar(3, a.lat)
        .ligar(4, a.lon)
        .ligar(5, static_cast<std::int64_t>(i))
        .executar();
  }
  for (const auto& a : FROTA)
    banco_.preparar("INSERT INTO aeronaves(matricula, icao_tipo, modelo) VALUES (?, ?, ?)")
        .ligar(0, a.matricula)
        .ligar(1, a.icao_tipo)
        .ligar(2, a.modelo ? std::optional<std::string>(std::string(*a.modelo)) : std::nullopt)
        .executar();
  for (const auto& p : PILOTOS_DEMO) {
    // No built-in password: each new file gets its own, shown once at start.
    const std::string senha = senha_aleatoria();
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
    senhas_novas_.emplace_back(std::string(p.codigo), senha);
  }
}

std::int64_t Companhia::_inserir_voo_passado(
    std::int64_t piloto, const LinhaHorario& l, int atraso_min, long long toque,
    const std::vector<std::pair<std::string, long long>>& alertas,
    std::optional<std::string> status_admin, std::optional<std::string> comentario_admin) {
  const auto* tipo = tipo_aeronave(l.icao_tipo);
  const auto* destino = aeroporto_semente(l.destino);
  const double saida = l.partida_epoch + atraso_min * 60.0;
  const double decolagem = saida + 12 * 60.0;
  const double pouso = decolagem + (l.duracao_min - 20) * 60.0;
  const double chegada = pouso + 6 * 60.0;
  const long long minutos = rastreio::arredondar((chegada - saida) / 60.0);
  const long long comb = rastreio::arredondar(tipo->queima_kg_h * (pouso - decolagem) / 3600.0);

  std::vector<EventoNota> para_nota;
  for (const auto& [texto, pen] : alertas) para_nota.push_back({texto, pen});
  Avaliacao av = avaliar(para_nota, toque);
  const std::string status = status_admin.value_or(av.status);
  Json obs = av.observacoes;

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
  const long long a_bordo = comb + 1800;
  evento(saida - 15 * 60.0, "info",
         "Darevuze iniciado — combustível a bordo " + std::to_string(a_bordo) + " kg", 0);
  evento(saida, "info", "Saída do portão — combustível a bordo " + std::to_string(a_bordo) + " kg", 0);
  evento(saida + 60, "fase", "Táxi", 0);
  evento(decolagem, "fase", "Decolagem", 0);
  evento(decolagem + 60, "fase", "Subida", 0);
  double t_alerta = decolagem + 120;
  for (const auto& [texto, pen] : alertas) evento(t_alerta += 60, "alerta", texto, pen);
  evento(std::max(pouso - 25 * 60.0, t_alerta + 60), "fase", "Descida", 0);
  evento(pouso, "info", "Toque a -" + std::to_string(toque) + " fpm", 0);
  evento(chegada, "fase", "Chegada", 0);
  return voo;
}

void Companhia::_semear_historico() {
  const Dia hoje = dia_brasilia(relogio_.agora());
  auto semear = [&](std::string_view codigo, const std::vector<VooPassado>& voos) {
    std::int64_t piloto = 0;
    {
      auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
      c.ligar(0, codigo);
      if (!c.passo()) return;
      piloto = c.inteiro(0);
    }
    for (const auto& v : voos) {
      auto linhas = gerar_horario(hoje - std::chrono::days(v.dias));
      auto it = std::find_if(linhas.begin(), linhas.end(), [&](const LinhaHorario& l) {
        return l.numero == v.numero && l.perna == v.perna;
      });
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
    if (c.passo() && c.texto(0) == data) {
      dia_horario_ = data;
      return;
    }
  }
  Transacao t(banco_);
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
  _semear_dia(data);
  _semear_colega_dia();
  t.commit();
  dia_horario_ = data;
}

namespace {
constexpr std::string_view SELECAO_LINHA =
    "SELECT id, numero, perna, pernas, data_voo, origem, destino, partida_local, chegada_local, "
    "partida_utc, chegada_utc, partida_epoch, chegada_epoch, duracao_min, distancia_nm, "
    "matricula, icao_tipo, rota_voo, madrugada FROM horario ";
}  // namespace

// `filtro` is fixed SQL from this file; the values are bound in order.
std::vector<Companhia::Linha> Companhia::_linhas(std::string_view filtro,
                                                 const std::vector<std::string>& valores) {
  auto c = banco_.preparar(std::string(SELECAO_LINHA) + std::string(filtro));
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
    l.rota_voo = c.texto_opc(17);
    l.madrugada = c.inteiro(18) != 0;
    r.push_back(std::move(l));
  }
  return r;
}

std::optional<Companhia::Linha> Companhia::_linha(std::int64_t id) {
  auto r = _linhas("WHERE id = ?", {std::to_string(id)});
  if (r.empty()) return std::nullopt;
  return r.front();
}

std::optional<Companhia::Linha> Companhia::_linha(std::string_view numero, std::int64_t perna,
                                                  std::string_view data) {
  auto r = _linhas("WHERE numero = ? AND perna = ? AND data_voo = ?",
                   {std::string(numero), std::to_string(perna), std::string(data)});
  if (r.empty()) return std::nullopt;
  return r.front();
}

// Today's flights, then the next early morning's.
std::vector<Companhia::Linha> Companhia::_linhas_listadas() {
  const Dia hoje = dia_brasilia(relogio_.agora());
  auto r = _linhas("WHERE data_voo = ? ORDER BY partida_epoch, numero, perna", {texto_data(hoje)});
  auto prox = _linhas("WHERE data_voo = ? AND madrugada = 1 ORDER BY partida_epoch, numero, perna",
                      {texto_data(hoje + std::chrono::days(1))});
  r.insert(r.end(), prox.begin(), prox.end());
  return r;
}

std::string Companhia::_situacao(std::int64_t piloto, const Linha& l) {
  auto c = banco_.preparar(
      "SELECT estado FROM reservas WHERE piloto_id = ? AND horario_id = ? AND estado IN "
      "('ativa','voada')");
  c.ligar(0, piloto).ligar(1, l.id);
  bool ativa = false;
  while (c.passo()) {
    if (c.texto(0) == "voada") return "voado";
    ativa = true;
  }
  if (ativa) return "reservado";
  if (l.partida_epoch - relogio_.agora() < ANTECEDENCIA_MIN * 60.0) return "encerrado";
  return "livre";
}

std::optional<std::string> Companhia::_outro_piloto(std::int64_t piloto, std::int64_t linha) {
  auto c = banco_.preparar(
      "SELECT p.nome FROM reservas r JOIN pilotos p ON p.id = r.piloto_id WHERE r.horario_id = ? "
      "AND r.piloto_id <> ? AND r.estado IN ('ativa','voada') ORDER BY r.id LIMIT 1");
  c.ligar(0, linha).ligar(1, piloto);
  if (c.passo()) return c.texto(0);
  return std::nullopt;
}

std::int64_t Companhia::_inserir_reserva(std::int64_t piloto, std::int64_t linha,
                                         std::string_view estado) {
  banco_
      .preparar("INSERT INTO reservas(piloto_id, horario_id, estado, criada) VALUES (?,?,?,?)")
      .ligar(0, piloto)
      .ligar(1, linha)
      .ligar(2, estado)
      .ligar(3, utc_texto(relogio_.agora()))
      .executar();
  return banco_.ultimo_id();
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
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'cancelada' WHERE piloto_id = ? AND estado = 'ativa' AND "
          "id NOT IN (SELECT reserva_id FROM voos WHERE estado = 'aberto' AND reserva_id IS NOT "
          "NULL)")
      .ligar(0, outro)
      .executar();

  const double agora = relogio_.agora();
  auto listadas = _linhas_listadas();
  std::vector<const Linha*> futuras, passadas;
  for (const auto& l : listadas) {
    if (l.partida_epoch > agora + 3600) futuras.push_back(&l);
    if (l.data_voo == data && l.chegada_epoch < agora) passadas.push_back(&l);
  }
  for (std::size_t i : {1u, 3u})
    if (i < futuras.size()) _inserir_reserva(outro, futuras[i]->id, "ativa");
  if (!passadas.empty()) {
    const Linha& l = *passadas.back();
    std::int64_t reserva = _inserir_reserva(outro, l.id, "voada");
    std::int64_t voo = _inserir_voo_passado(outro, l, 5, 210, {}, {}, {});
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
  auto pode = [&](const Linha& l) {
    return std::find(car.tipos.begin(), car.tipos.end(), l.icao_tipo) != car.tipos.end();
  };
  const double agora = relogio_.agora();
  const std::string hoje = texto_data(dia_brasilia(agora));
  auto listadas = _linhas_listadas();
  std::set<std::int64_t> escolhidas;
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
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'cancelada' WHERE piloto_id = ? AND estado = 'ativa' AND "
          "id NOT IN (SELECT reserva_id FROM voos WHERE estado = 'aberto' AND reserva_id IS NOT "
          "NULL)")
      .ligar(0, *colega)
      .executar();
  const auto tipos = _carreira(*demo).tipos;
  const double agora = relogio_.agora();
  int feitas = 0;
  for (const auto& l : _linhas_listadas()) {
    if (feitas == RESERVAS_COLEGA) break;
    if (l.partida_epoch <= agora + 3600) continue;
    if (std::find(tipos.begin(), tipos.end(), l.icao_tipo) == tipos.end()) continue;
    if (_outro_piloto(*colega, l.id)) continue;
    _inserir_reserva(*colega, l.id, "ativa");
    ++feitas;
  }
}

// --- Pilots and keys --------------------------------------------------------

void Companhia::definir_piloto(std::string_view codigo_dado, std::string_view senha) {
  const std::string codigo = maiusculas(aparar(codigo_dado));
  if (!codigo_valido(codigo))
    throw std::invalid_argument("código de piloto inválido (use três letras e três ou quatro "
                                "dígitos, como ZIV003): " + recorte(codigo_dado));
  if (senha.size() < 6) throw std::invalid_argument("a senha precisa de pelo menos 6 caracteres");
  // The slow derivation runs before the lock that serialises the whole site.
  const std::string sal = aleatorio_hex(16);
  const std::string hash = hash_senha(senha, sal, iteracoes_);
  std::lock_guard<std::mutex> trava(m_);
  Transacao t(banco_);
  auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
  c.ligar(0, codigo);
  if (c.passo()) {
    const std::int64_t id = c.inteiro(0);
    banco_.preparar("UPDATE pilotos SET sal = ?, hash = ?, iteracoes = ? WHERE id = ?")
        .ligar(0, sal)
        .ligar(1, hash)
        .ligar(2, iteracoes_)
        .ligar(3, id)
        .executar();
    banco_.preparar("DELETE FROM chaves WHERE piloto_id = ?").ligar(0, id).executar();
  } else {
    banco_
        .preparar(
            "INSERT INTO pilotos(codigo, email, nome, sal, hash, iteracoes, horas_base) "
            "VALUES (?,?,?,?,?,?,0)")
        .ligar(0, codigo)
        .ligar(1, minusculas(codigo) + "@razurad.local")
        .ligar(2, "Piloto " + codigo)
        .ligar(3, sal)
        .ligar(4, hash)
        .ligar(5, iteracoes_)
        .executar();
  }
  t.commit();
}

std::int64_t Companhia::piloto_da_chave(std::string_view chave) {
  std::lock_guard<std::mutex> trava(m_);
  if (!chave.empty()) {
    auto c = banco_.preparar("SELECT piloto_id FROM chaves WHERE hash = ?");
    c.ligar(0, sha256_hex(chave));
    if (c.passo()) return c.inteiro(0);
  }
  recusar(401, "Chave de acesso inválida ou expirada. Entre de novo.");
}

Json Companhia::entrar(const Json& corpo) {
  objeto(corpo);
  const std::string login = aparar(texto_obrigatorio(corpo, "login"));
  const std::string senha = texto_obrigatorio(corpo, "senha");
  // An unknown login costs the same work as a wrong password.
  bool achou = false;
  std::int64_t piloto = 0;
  std::string sal(32, '0'), esperado(64, '0');
  int iteracoes = iteracoes_;
  {
    std::lock_guard<std::mutex> trava(m_);
    auto c = banco_.preparar(
        "SELECT id, sal, hash, iteracoes FROM pilotos WHERE codigo = ? OR email = ?");
    c.ligar(0, maiusculas(login)).ligar(1, minusculas(login));
    achou = !login.empty() && c.passo();
    if (achou) {
      piloto = c.inteiro(0);
      sal = c.texto(1);
      esperado = c.texto(2);
      iteracoes = static_cast<int>(c.inteiro(3));
    }
  }
  // PBKDF2 takes tens of milliseconds: outside the lock, so a crowd signing in
  // does not stall every other request of the site.
  const bool confere = iguais_seguro(hash_senha(senha, sal, iteracoes), esperado);
  if (!achou || !confere) recusar(401, "Código/e-mail ou senha incorretos.");
  const std::string chave = aleatorio_hex(32);
  std::lock_guard<std::mutex> trava(m_);
  {
    // A password changed meanwhile revoked every key: this one must not outlive it.
    auto c = banco_.preparar("SELECT hash FROM pilotos WHERE id = ?");
    c.ligar(0, piloto);
    if (!c.passo() || c.texto(0) != esperado) recusar(401, "Código/e-mail ou senha incorretos.");
  }
  banco_.preparar("INSERT INTO chaves(hash, piloto_id, criada) VALUES (?,?,?)")
      .ligar(0, sha256_hex(chave))
      .ligar(1, piloto)
      .ligar(2, utc_texto(relogio_.agora()))
      .executar();
  return Json{{"chave", chave}};
}

// --- Profile ----------------------------------------------------------------

Companhia::Carreira Companhia::_carreira(std::int64_t piloto) {
  Carreira r;
  {
    auto c = banco_.preparar(
        "SELECT nome, codigo, horas_base, simbrief_usuario FROM pilotos WHERE id = ?");
    c.ligar(0, piloto);
    if (!c.passo()) recusar(401, "Chave de acesso inválida ou expirada. Entre de novo.");
    r.nome = c.texto(0);
    r.codigo = c.texto(1);
    r.horas = c.real(2);
    r.simbrief = c.texto_opc(3);
  }
  {
    auto c = banco_.preparar(
        "SELECT COUNT(*), COALESCE(SUM(minutos_voo), 0) FROM voos WHERE piloto_id = ? AND "
        "estado = 'aprovado'");
    c.ligar(0, piloto);
    c.passo();
    r.aprovados = c.inteiro(0);
    r.horas += static_cast<double>(c.inteiro(1)) / 60.0;
  }
  for (std::size_t i = 0; i < PATENTES.size(); ++i)
    if (r.horas >= PATENTES[i].horas) r.patente = i;
  r.tipos = dividir(PATENTES[r.patente].tipos, ',');
  return r;
}

std::vector<std::int64_t> Companhia::_ids_reservas_ativas(std::int64_t piloto) {
  auto c = banco_.preparar(
      "SELECT r.id FROM reservas r JOIN horario h ON h.id = r.horario_id WHERE r.piloto_id = ? "
      "AND r.estado = 'ativa' ORDER BY h.partida_epoch, r.id");
  c.ligar(0, piloto);
  std::vector<std::int64_t> ids;
  while (c.passo()) ids.push_back(c.inteiro(0));
  return ids;
}

std::int64_t Companhia::_reservas_ativas(std::int64_t piloto) {
  return static_cast<std::int64_t>(_ids_reservas_ativas(piloto).size());
}

Json Companhia::_reserva(std::int64_t piloto, std::int64_t reserva) {
  auto c = banco_.preparar(
      "SELECT r.id, r.horario_id, ao.cidade, ad.cidade, av.modelo FROM reservas r "
      "JOIN horario h ON h.id = r.horario_id "
      "LEFT JOIN aeroportos ao ON ao.icao = h.origem "
      "LEFT JOIN aeroportos ad ON ad.icao = h.destino "
      "LEFT JOIN aeronaves av ON av.matricula = h.matricula "
      "WHERE r.id = ? AND r.piloto_id = ? AND r.estado = 'ativa'");
  c.ligar(0, reserva).ligar(1, piloto);
  if (!c.passo()) recusar(404, "Reserva " + std::to_string(reserva) + " não encontrada.");
  const auto l = _linha(c.inteiro(1));
  Json j;
  j["id"] = c.inteiro(0);
  j["numero"] = l->numero;
  j["pernas"] = l->pernas;
  j["perna"] = l->perna;
  j["data_voo"] = l->data_voo;
  j["partida_local"] = l->partida_local;
  j["partida_utc"] = l->partida_utc;
  j["chegada_local"] = l->chegada_local;
  j["chegada_utc"] = l->chegada_utc;
  j["origem"] = l->origem;
  j["destino"] = l->destino;
  j["cidade_origem"] = opcional(c.texto_opc(2));
  j["cidade_destino"] = opcional(c.texto_opc(3));
  j["matricula"] = l->matricula;
  j["modelo"] = opcional(c.texto_opc(4));
  j["icao_tipo"] = l->icao_tipo;
  j["duracao_min"] = l->duracao_min;
  j["distancia_nm"] = l->distancia_nm;
  return j;
}

Json Companhia::perfil(std::int64_t piloto) {
  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  Json j;
  j["piloto"] = {{"nome", car.nome}, {"codigo", car.codigo}};
  j["patente"] = PATENTES[car.patente].nome;
  if (car.patente + 1 < PATENTES.size())
    j["proxima_patente"] = {{"nome", PATENTES[car.patente + 1].nome},
                            {"horas", PATENTES[car.patente + 1].horas}};
  else
    j["proxima_patente"] = nullptr;
  j["horas"] = rastreio::arredondar(car.horas, 1);
  j["voos_aprovados"] = car.aprovados;
  j["reservas"] = Json::array();
  for (auto id : _ids_reservas_ativas(piloto)) j["reservas"].push_back(_reserva(piloto, id));
  {
    auto c = banco_.preparar(
        "SELECT id, numero, origem, destino FROM voos WHERE piloto_id = ? AND estado = 'aberto' "
        "ORDER BY id DESC LIMIT 1");
    c.ligar(0, piloto);
    if (c.passo())
      j["voo_aberto"] = {{"id", c.inteiro(0)},
                         {"numero", opcional(c.texto_opc(1))},
                         {"origem", c.texto(2)},
                         {"destino", c.texto(3)}};
    else
      j["voo_aberto"] = nullptr;
  }
  j["simbrief_usuario"] = opcional(car.simbrief);
  j["tipos"] = car.tipos;
  j["antecedencia_min"] = ANTECEDENCIA_MIN;
  j["max_reservas"] = MAX_RESERVAS;
  return j;
}

Json Companhia::aeroportos() {
  std::lock_guard<std::mutex> trava(m_);
  auto c = banco_.preparar("SELECT icao, nome, cidade, lat, lon FROM aeroportos ORDER BY ordem");
  Json lista = Json::array();
  while (c.passo())
    lista.push_back({{"icao", c.texto(0)},
                     {"lat", c.real(3)},
                     {"lon", c.real(4)},
                     {"cidade", c.texto(2)},
                     {"nome", c.texto(1)}});
  return lista;
}

Json Companhia::salvar_simbrief(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  if (!corpo.contains("usuario")) recusar(400, "Campo obrigatório ausente: \"usuario\".");
  std::string usuario = aparar(texto_opcional(corpo, "usuario").value_or(""));
  if (usuario.size() > 64) campo_invalido("usuario");
  std::lock_guard<std::mutex> trava(m_);
  banco_.preparar("UPDATE pilotos SET simbrief_usuario = ? WHERE id = ?")
      .ligar(0, usuario.empty() ? std::nullopt : std::optional<std::string>(usuario))
      .ligar(1, piloto)
      .executar();
  return Json{{"ok", true}, {"simbrief_usuario", usuario.empty() ? Json(nullptr) : Json(usuario)}};
}

// --- Timetable and bookings -------------------------------------------------

Json Companhia::voos_do_dia(std::int64_t piloto) {
  auto trava = _travar();
  const std::string amanha = texto_data(dia_brasilia(relogio_.agora()) + std::chrono::days(1));
  std::map<std::string, std::string> cidades;
  {
    auto c = banco_.preparar("SELECT icao, cidade FROM aeroportos");
    while (c.passo()) cidades[c.texto(0)] = c.texto(1);
  }
  std::map<std::string, std::optional<std::string>> modelos;
  {
    auto c = banco_.preparar("SELECT matricula, modelo FROM aeronaves");
    while (c.passo()) modelos[c.texto(0)] = c.texto_opc(1);
  }
  Json voos = Json::array();
  for (const auto& l : _linhas_listadas()) {
    Json j;
    j["numero"] = l.numero;
    j["pernas"] = l.pernas;
    j["perna"] = l.perna;
    j["data_voo"] = l.data_voo;
    j["origem"] = l.origem;
    j["destino"] = l.destino;
    j["cidade_origem"] = cidades[l.origem];
    j["cidade_destino"] = cidades[l.destino];
    j["partida_local"] = l.partida_local;
    j["chegada_local"] = l.chegada_local;
    j["partida_utc"] = l.partida_utc;
    j["chegada_utc"] = l.chegada_utc;
    j["duracao_min"] = l.duracao_min;
    j["distancia_nm"] = l.distancia_nm;
    j["matricula"] = l.matricula;
    j["modelo"] = opcional(modelos[l.matricula]);
    j["icao_tipo"] = l.icao_tipo;
    j["situacao"] = _situacao(piloto, l);
    if (auto outro = _outro_piloto(piloto, l.id)) j["piloto"] = *outro;
    j["proxima"] = l.data_voo == amanha;
    if (l.rota_voo) j["rota_voo"] = *l.rota_voo;
    voos.push_back(std::move(j));
  }
  return Json{{"voos", voos}};
}

Json Companhia::reservar_lote(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  const Json& itens = lista_obrigatoria(corpo, "itens");
  if (itens.empty()) recusar(400, "Nenhum voo para reservar.");
  if (itens.size() > 20) recusar(400, "Itens demais num só pedido.");
  struct Item {
    std::string numero;
    std::int64_t perna;
    std::string data;
  };
  std::vector<Item> pedidos;
  for (const auto& it : itens) {
    if (!it.is_object()) campo_invalido("itens");
    pedidos.push_back({texto_obrigatorio(it, "numero"), inteiro_opcional(it, "perna").value_or(1),
                       texto_obrigatorio(it, "data_voo")});
  }

  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  Transacao t(banco_);
  std::set<std::int64_t> vistas;
  std::vector<std::int64_t> novas;
  for (const auto& p : pedidos) {
    auto l = _linha(p.numero, p.perna, p.data);
    if (!l)
      recusar(404, "O voo " + recorte(p.numero) + " trecho " + std::to_string(p.perna) + " de " +
                       recorte(p.data) + " não está no horário.");
    if (!vistas.insert(l->id).second)
      recusar(400, "O " + nome_perna(*l) + " aparece duas vezes no pedido.");
    const std::string sit = _situacao(piloto, *l);
    if (sit == "reservado") recusar(409, "Você já reservou o " + nome_perna(*l) + ".");
    if (sit == "voado") recusar(409, "Você já voou o " + nome_perna(*l) + ".");
    if (sit == "encerrado")
      recusar(409, "As reservas do " + nome_perna(*l) + " fecharam (" +
                       std::to_string(ANTECEDENCIA_MIN) + " min antes da partida).");
    if (std::find(car.tipos.begin(), car.tipos.end(), l->icao_tipo) == car.tipos.end())
      recusar(403, "Sua patente (" + std::string(PATENTES[car.patente].nome) +
                       ") ainda não permite voar o " + l->icao_tipo + ".");
    novas.push_back(l->id);
  }
  const std::int64_t ativas = _reservas_ativas(piloto);
  if (ativas + static_cast<std::int64_t>(novas.size()) > MAX_RESERVAS)
    recusar(409, "Limite de " + std::to_string(MAX_RESERVAS) + " reservas: você tem " +
                     std::to_string(ativas) + " e pediu mais " + std::to_string(novas.size()) +
                     ".");
  Json ids = Json::array();
  for (auto id : novas) ids.push_back(_inserir_reserva(piloto, id, "ativa"));
  t.commit();
  return Json{{"ok", true}, {"reservas", ids}};
}

Json Companhia::cancelar_reserva(std::int64_t piloto, std::string_view id_texto) {
  const std::string nao_achou = "Reserva " + recorte(id_texto) + " não encontrada.";
  const std::int64_t id = id_caminho(id_texto, nao_achou);
  auto trava = _travar();
  {
    auto c = banco_.preparar(
        "SELECT 1 FROM reservas WHERE id = ? AND piloto_id = ? AND estado = 'ativa'");
    c.ligar(0, id).ligar(1, piloto);
    if (!c.passo()) recusar(404, nao_achou);
  }
  {
    auto c = banco_.preparar("SELECT id FROM voos WHERE reserva_id = ? AND estado = 'aberto'");
    c.ligar(0, id);
    if (c.passo())
      recusar(409, "Há um voo aberto (nº " + std::to_string(c.inteiro(0)) +
                       ") nesta reserva. Encerre ou cancele o voo primeiro.");
  }
  banco_.preparar("UPDATE reservas SET estado = 'cancelada' WHERE id = ?").ligar(0, id).executar();
  return Json{{"ok", true}};
}

Json Companhia::conexoes(std::int64_t piloto, std::string_view origem_dada,
                         std::string_view destino_dado, std::string_view data) {
  const std::string origem = maiusculas(std::string(origem_dada));
  const std::string destino = maiusculas(std::string(destino_dado));
  if (!aeroporto_semente(origem)) recusar(400, "Aeroporto de origem desconhecido: " + recorte(origem_dada) + ".");
  if (!aeroporto_semente(destino)) recusar(400, "Aeroporto de destino desconhecido: " + recorte(destino_dado) + ".");
  if (!ler_data(data)) recusar(400, "Data inválida: use AAAA-MM-DD.");
  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  auto linhas = _linhas("WHERE data_voo = ? ORDER BY partida_epoch, numero, perna", {std::string(data)});
  std::vector<PernaBusca> busca;
  for (const auto& l : linhas)
    busca.push_back({l.numero, l.perna, l.data_voo, l.origem, l.destino, l.partida_epoch,
                     l.chegada_epoch});
  Json viagens = Json::array();
  for (const auto& v : buscar_viagens(busca, origem, destino)) {
    Json trechos = Json::array();
    bool livre = true;
    for (auto i : v.pernas) {
      const auto& l = linhas[i];
      const std::string sit = _situacao(piloto, l);
      livre = livre && sit == "livre" &&
              std::find(car.tipos.begin(), car.tipos.end(), l.icao_tipo) != car.tipos.end();
      trechos.push_back({{"numero", l.numero},
                         {"perna", l.perna},
                         {"pernas", l.pernas},
                         {"data_voo", l.data_voo},
                         {"origem", l.origem},
                         {"destino", l.destino},
                         {"partida_local", l.partida_local},
                         {"chegada_local", l.chegada_local},
                         {"matricula", l.matricula},
                         {"icao_tipo", l.icao_tipo},
                         {"situacao", sit}});
    }
    const auto& ini = linhas[v.pernas.front()];
    const auto& fim = linhas[v.pernas.back()];
    viagens.push_back({{"trechos", trechos},
                       {"conexoes", v.conexoes},
                       {"livre", livre},
                       {"partida", ini.partida_local},
                       {"chegada", fim.chegada_local},
                       {"minutos", rastreio::arredondar((fim.chegada_epoch - ini.partida_epoch) / 60.0)}});
  }
  return Json{{"viagens", viagens}};
}

// --- Briefing ---------------------------------------------------------------

Json Companhia::briefing(std::int64_t piloto, std::string_view id_texto) {
  const std::int64_t id = id_caminho(id_texto, "Reserva " + recorte(id_texto) + " não encontrada.");
  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  Json reserva = _reserva(piloto, id);
  const std::string origem = reserva["origem"];
  const std::string destino = reserva["destino"];
  const std::string tipo = reserva["icao_tipo"];

  Json j;
  j["reserva"] = reserva;
  std::string alternado;
  const bool tem_usuario = car.simbrief && !car.simbrief->empty();
  // The site reads the pilot's latest plan: by reservation, it is this leg's
  // plan, a plan left over from another leg, or none at all.
  const int caso = !tem_usuario ? -1 : static_cast<int>(id % 4);
  if (caso == 0 || caso == 1) {
    j["ofp"] = plano_simbrief({origem, destino, tipo, static_cast<unsigned>(id)});
    j["ofp_confere"] = true;
  } else if (caso == 2) {
    // The other leg: the reverse of this one, as if the pilot planned the way back.
    j["ofp"] = plano_simbrief({destino, origem, tipo, static_cast<unsigned>(id)});
    j["ofp_confere"] = false;
  } else {
    j["ofp"] = nullptr;
    j["ofp_confere"] = false;
    j["ofp_erro"] = tem_usuario ? "Nenhum plano recente no SimBrief para o usuário " +
                                      *car.simbrief + "."
                                : std::string("Usuário do SimBrief não informado.");
  }
  if (j["ofp"].is_object()) alternado = j["ofp"]["alternado"];
  j["simbrief_usuario"] = opcional(car.simbrief);
  Json aeros = Json::array();
  for (const std::string& icao : {origem, destino, alternado}) {
    if (icao.empty()) continue;
    auto c = banco_.preparar("SELECT nome, cidade FROM aeroportos WHERE icao = ?");
    c.ligar(0, icao);
    if (c.passo()) aeros.push_back({{"icao", icao}, {"nome", c.texto(0)}, {"cidade", c.texto(1)}});
  }
  j["aeroportos"] = aeros;
  return j;
}

// --- Flights ----------------------------------------------------------------

Json Companhia::iniciar_voo(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  const std::int64_t reserva_id = inteiro_obrigatorio(corpo, "reserva_id");
  const std::string sim = texto_opcional(corpo, "sim").value_or("MSFS");
  if (sim != "MSFS" && sim != "TESTE") campo_invalido("sim");
  auto trava = _travar();
  _reserva(piloto, reserva_id);  // 404 unless it is the pilot's and active
  std::optional<Linha> linha;
  {
    auto c = banco_.preparar("SELECT horario_id FROM reservas WHERE id = ?");
    c.ligar(0, reserva_id);
    if (c.passo()) linha = _linha(c.inteiro(0));
  }
  if (!linha) recusar(404, "Reserva " + std::to_string(reserva_id) + " não encontrada.");
  Transacao t(banco_);
  // A flight left open (a start that failed on the pilot's side, a crash) would
  // otherwise block the pilot for good: a new start abandons it.
  banco_.preparar(
          "UPDATE voos SET estado = 'cancelado', observacoes = '[\"Abandonado: outro voo foi "
          "iniciado.\"]' WHERE piloto_id = ? AND estado = 'aberto'")
      .ligar(0, piloto)
      .executar();
  const double agora = relogio_.agora();
  banco_
      .preparar(
          "INSERT INTO voos(piloto_id, reserva_id, horario_id, numero, origem, destino, "
          "matricula, icao_tipo, data, partida_prevista, sim, estado, iniciado) "
          "VALUES (?,?,?,?,?,?,?,?,?,?,?,'aberto',?)")
      .ligar(0, piloto)
      .ligar(1, reserva_id)
      .ligar(2, linha->id)
      .ligar(3, linha->numero)
      .ligar(4, linha->origem)
      .ligar(5, linha->destino)
      .ligar(6, linha->matricula)
      .ligar(7, linha->icao_tipo)
      .ligar(8, texto_data(dia_brasilia(agora)))
      .ligar(9, linha->partida_utc)
      .ligar(10, sim)
      .ligar(11, utc_texto(agora))
      .executar();
  const std::int64_t voo = banco_.ultimo_id();
  t.commit();
  Json j;
  j["voo_id"] = voo;
  j["numero"] = linha->numero;
  j["origem"] = linha->origem;
  j["destino"] = linha->destino;
  j["matricula"] = linha->matricula;
  j["partida_local"] = linha->partida_local;
  j["chegada_local"] = linha->chegada_local;
  j["reserva_id"] = reserva_id;
  j["icao_tipo"] = linha->icao_tipo;
  j["perna"] = linha->perna;
  j["pernas"] = linha->pernas;
  j["data_voo"] = linha->data_voo;
  return j;
}

std::int64_t Companhia::_voo_aberto_do_piloto(std::int64_t piloto, std::string_view voo_texto) {
  const std::string nao_achou = "Voo " + recorte(voo_texto) + " não encontrado.";
  const std::int64_t voo = id_caminho(voo_texto, nao_achou);
  auto c = banco_.preparar("SELECT estado FROM voos WHERE id = ? AND piloto_id = ?");
  c.ligar(0, voo).ligar(1, piloto);
  if (!c.passo()) recusar(404, nao_achou);
  if (c.texto(0) != "aberto")
    recusar(409, "O voo " + std::to_string(voo) + " não está mais aberto (" + c.texto(0) + ").");
  return voo;
}

Json Companhia::posicao(std::int64_t piloto, std::string_view voo_texto, const Json& corpo) {
  objeto(corpo);
  const Json& posicoes = lista_obrigatoria(corpo, "posicoes");
  const Json& eventos = lista_obrigatoria(corpo, "eventos");
  // Check everything first, so a bad batch stores nothing.
  for (const auto& p : posicoes) {
    if (!p.is_object()) campo_invalido("posicoes");
    if (!numero_opcional(p, "lat") || !numero_opcional(p, "lon"))
      recusar(400, "Posição sem \"lat\" ou \"lon\".");
    texto_opcional(p, "t");
    texto_opcional(p, "fase");
    for (const char* k : {"alt_ft", "vel_kt", "proa", "vs_fpm"}) numero_opcional(p, k);
  }
  for (const auto& e : eventos) {
    if (!e.is_object()) campo_invalido("eventos");
    texto_obrigatorio(e, "tipo");
    texto_obrigatorio(e, "texto");
    texto_opcional(e, "t");
    auto pen = inteiro_opcional(e, "penalidade");
    if (pen && (*pen < 0 || *pen > 1000)) campo_invalido("penalidade");
  }
  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  Transacao t(banco_);
  auto inteiro_ou_nulo = [](const Json& o, const char* k) -> std::optional<std::int64_t> {
    auto v = numero_opcional(o, k);
    if (!v) return std::nullopt;
    return static_cast<std::int64_t>(rastreio::arredondar(*v));
  };
  for (const auto& p : posicoes)
    banco_
        .preparar(
            "INSERT INTO posicoes(voo_id, t, lat, lon, alt_ft, vel_kt, proa, vs_fpm, fase) "
            "VALUES (?,?,?,?,?,?,?,?,?)")
        .ligar(0, voo)
        .ligar(1, texto_opcional(p, "t"))
        .ligar(2, *numero_opcional(p, "lat"))
        .ligar(3, *numero_opcional(p, "lon"))
        .ligar(4, inteiro_ou_nulo(p, "alt_ft"))
        .ligar(5, inteiro_ou_nulo(p, "vel_kt"))
        .ligar(6, inteiro_ou_nulo(p, "proa"))
        .ligar(7, inteiro_ou_nulo(p, "vs_fpm"))
        .ligar(8, texto_opcional(p, "fase"))
        .executar();
  for (const auto& e : eventos)
    banco_.preparar("INSERT INTO eventos(voo_id, t, tipo, texto, penalidade) VALUES (?,?,?,?,?)")
        .ligar(0, voo)
        .ligar(1, texto_opcional(e, "t"))
        .ligar(2, texto_obrigatorio(e, "tipo"))
        .ligar(3, texto_obrigatorio(e, "texto"))
        .ligar(4, inteiro_opcional(e, "penalidade").value_or(0))
        .executar();
  t.commit();
  auto contar = [&](const char* sql) {
    auto c = banco_.preparar(sql);
    c.ligar(0, voo);
    c.passo();
    return c.inteiro(0);
  };
  return Json{{"ok", true},
              {"posicoes", contar("SELECT COUNT(*) FROM posicoes WHERE voo_id = ?")},
              {"eventos", contar("SELECT COUNT(*) FROM eventos WHERE voo_id = ?")}};
}

Json Companhia::finalizar(std::int64_t piloto, std::string_view voo_texto, const Json& corpo) {
  objeto(corpo);
  std::optional<std::string> horas[4];
  const char* chaves_hora[4] = {"hora_saida", "hora_decolagem", "hora_pouso", "hora_chegada"};
  for (int i = 0; i < 4; ++i) {
    horas[i] = texto_opcional(corpo, chaves_hora[i]);
    if (horas[i] && !ler_utc_texto(*horas[i])) campo_invalido(chaves_hora[i]);
  }
  auto minutos = inteiro_opcional(corpo, "minutos_voo");
  if (minutos && (*minutos < 0 || *minutos > 24 * 60)) campo_invalido("minutos_voo");
  auto comb = numero_opcional(corpo, "combustivel_kg");
  auto dist = numero_opcional(corpo, "distancia_nm");
  auto taxa = numero_opcional(corpo, "taxa_pouso_fpm");
  auto lat = numero_opcional(corpo, "lat");
  auto lon = numero_opcional(corpo, "lon");
  auto comentario = texto_opcional(corpo, "comentario").value_or("");
  if (comentario.size() > 2000) comentario.resize(2000);
  std::optional<long long> toque;
  if (taxa) toque = rastreio::arredondar(std::fabs(*taxa));

  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  std::vector<EventoNota> eventos;
  {
    auto c = banco_.preparar("SELECT texto, penalidade FROM eventos WHERE voo_id = ? ORDER BY id");
    c.ligar(0, voo);
    while (c.passo()) eventos.push_back({c.texto(0), c.inteiro(1)});
  }
  const Avaliacao av = avaliar(eventos, toque);
  const Json obs = av.observacoes;
  Transacao t(banco_);
  banco_
      .preparar(
          "UPDATE voos SET estado = ?, nota = ?, hora_saida = ?, hora_decolagem = ?, "
          "hora_pouso = ?, hora_chegada = ?, minutos_voo = ?, combustivel_kg = ?, "
          "distancia_nm = ?, taxa_pouso_fpm = ?, lat = ?, lon = ?, comentario = ?, "
          "observacoes = ? WHERE id = ?")
      .ligar(0, av.status)
      .ligar(1, av.nota)
      .ligar(2, horas[0])
      .ligar(3, horas[1])
      .ligar(4, horas[2])
      .ligar(5, horas[3])
      .ligar(6, minutos)
      .ligar(7, comb ? std::optional<std::int64_t>(rastreio::arredondar(*comb)) : std::nullopt)
      .ligar(8, dist ? std::optional<double>(rastreio::arredondar(*dist, 1)) : std::nullopt)
      .ligar(9, toque ? std::optional<std::int64_t>(*toque) : std::nullopt)
      .ligar(10, lat)
      .ligar(11, lon)
      .ligar(12, comentario)
      .ligar(13, json_texto(obs))
      .ligar(14, voo)
      .executar();
  banco_
      .preparar(
          "UPDATE reservas SET estado = 'voada' WHERE id = (SELECT reserva_id FROM voos WHERE "
          "id = ?)")
      .ligar(0, voo)
      .executar();
  t.commit();
  return Json{{"status", av.status}, {"nota", av.nota}, {"observacoes", obs}, {"voo_id", voo}};
}

Json Companhia::cancelar_voo(std::int64_t piloto, std::string_view voo_texto) {
  std::lock_guard<std::mutex> trava(m_);
  const std::int64_t voo = _voo_aberto_do_piloto(piloto, voo_texto);
  banco_.preparar("UPDATE voos SET estado = 'cancelado' WHERE id = ?").ligar(0, voo).executar();
  return Json{{"ok", true}};
}

// --- History and statistics -------------------------------------------------

Json Companhia::historico(std::int64_t piloto) {
  std::lock_guard<std::mutex> trava(m_);
  auto c = banco_.preparar(
      "SELECT id, data, numero, origem, destino, matricula, icao_tipo, minutos_voo, "
      "taxa_pouso_fpm, nota, estado FROM voos WHERE piloto_id = ? AND estado IN " +
      std::string(ESTADOS_ARQUIVADOS) + " ORDER BY COALESCE(hora_saida, iniciado) DESC, id DESC");
  c.ligar(0, piloto);
  Json voos = Json::array();
  while (c.passo()) {
    Json j;
    j["id"] = c.inteiro(0);
    j["data"] = c.texto(1);
    j["numero"] = opcional(c.texto_opc(2));
    j["origem"] = c.texto(3);
    j["destino"] = c.texto(4);
    j["matricula"] = opcional(c.texto_opc(5));
    j["icao_tipo"] = c.texto(6);
    j["minutos_voo"] = c.nulo(7) ? Json(nullptr) : Json(c.inteiro(7));
    if (!c.nulo(8)) j["taxa_pouso_fpm"] = c.inteiro(8);
    j["nota"] = c.nulo(9) ? Json(nullptr) : Json(c.inteiro(9));
    j["status"] = c.texto(10);
    voos.push_back(std::move(j));
  }
  return Json{{"voos", voos}};
}

Json Companhia::detalhe(std::int64_t piloto, std::string_view id_texto) {
  const std::string nao_achou = "Voo " + recorte(id_texto) + " não encontrado.";
  const std::int64_t id = id_caminho(id_texto, nao_achou);
  std::lock_guard<std::mutex> trava(m_);
  auto c = banco_.preparar(
      "SELECT numero, origem, destino, estado, nota, minutos_voo, distancia_nm, taxa_pouso_fpm, "
      "comentario_admin, data, matricula, icao_tipo, combustivel_kg, comentario, observacoes, "
      "hora_saida, hora_decolagem, hora_pouso, hora_chegada FROM voos WHERE id = ? AND "
      "piloto_id = ? AND estado IN " +
      std::string(ESTADOS_ARQUIVADOS));
  c.ligar(0, id).ligar(1, piloto);
  if (!c.passo()) recusar(404, nao_achou);
  Json v;
  v["id"] = id;
  v["numero"] = c.texto(0);
  v["origem"] = c.texto(1);
  v["destino"] = c.texto(2);
  v["status"] = c.texto(3);
  v["nota"] = c.nulo(4) ? Json(nullptr) : Json(c.inteiro(4));
  if (!c.nulo(5)) v["minutos_voo"] = c.inteiro(5);
  if (!c.nulo(6)) v["distancia_nm"] = c.real(6);
  if (!c.nulo(7)) v["taxa_pouso_fpm"] = c.inteiro(7);
  if (!c.nulo(8)) v["comentario_admin"] = c.texto(8);
  v["data"] = c.texto(9);
  v["matricula"] = opcional(c.texto_opc(10));
  v["icao_tipo"] = c.texto(11);
  v["combustivel_kg"] = c.nulo(12) ? Json(nullptr) : Json(c.inteiro(12));
  v["comentario"] = c.texto(13);
  v["observacoes"] = c.nulo(14) ? Json::array() : Json::parse(c.texto(14));
  v["hora_saida"] = opcional(c.texto_opc(15));
  v["hora_decolagem"] = opcional(c.texto_opc(16));
  v["hora_pouso"] = opcional(c.texto_opc(17));
  v["hora_chegada"] = opcional(c.texto_opc(18));
  Json eventos = Json::array();
  auto e = banco_.preparar("SELECT t, tipo, texto, penalidade FROM eventos WHERE voo_id = ? ORDER BY id");
  e.ligar(0, id);
  while (e.passo())
    eventos.push_back({{"t", opcional(e.texto_opc(0))},
                       {"tipo", e.texto(1)},
                       {"texto", e.texto(2)},
                       {"penalidade", e.inteiro(3)}});
  return Json{{"voo", v}, {"eventos", eventos}};
}

Json Companhia::estatisticas(std::int64_t piloto) {
  std::lock_guard<std::mutex> trava(m_);
  struct Voo {
    std::string estado, data, icao_tipo, origem, destino;
    std::optional<std::int64_t> minutos, comb, nota, toque;
    std::optional<double> dist;
    std::optional<std::string> prevista, saida;
  };
  std::vector<Voo> voos;
  {
    auto c = banco_.preparar(
        "SELECT estado, data, icao_tipo, origem, destino, minutos_voo, combustivel_kg, nota, "
        "taxa_pouso_fpm, distancia_nm, partida_prevista, hora_saida FROM voos WHERE "
        "piloto_id = ? AND estado IN " +
        std::string(ESTADOS_ARQUIVADOS) + " ORDER BY id");
    c.ligar(0, piloto);
    while (c.passo())
      voos.push_back({c.texto(0), c.texto(1), c.texto(2), c.texto(3), c.texto(4), c.inteiro_opc(5),
                      c.inteiro_opc(6), c.inteiro_opc(7), c.inteiro_opc(8), c.real_opc(9),
                      c.texto_opc(10), c.texto_opc(11)});
  }
  // Grades average over every filed flight; the other figures count approved ones.
  double soma_notas = 0;
  int n_notas = 0;
  for (const auto& v : voos)
    if (v.nota) {
      soma_notas += static_cast<double>(*v.nota);
      ++n_notas;
    }
  std::int64_t minutos = 0, n = 0, comb = 0, pontuais = 0, com_horario = 0, notas_100 = 0;
  double dist = 0;
  std::int64_t soma_toque = 0, n_toque = 0;
  std::optional<std::int64_t> melhor, mais_longo;
  std::map<std::string, std::int64_t> por_mes;
  std::map<int, std::int64_t> pousos;
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> por_tipo;
  std::map<std::pair<std::string, std::string>, std::int64_t> rotas;
  for (const auto& v : voos) {
    if (v.estado != "aprovado") continue;
    ++n;
    const std::int64_t m = v.minutos.value_or(0);
    minutos += m;
    comb += v.comb.value_or(0);
    dist += v.dist.value_or(0);
    if (v.nota == 100) ++notas_100;
    if (v.toque && *v.toque > 0) {
      soma_toque += *v.toque;
      ++n_toque;
      melhor = melhor ? std::min(*melhor, *v.toque) : *v.toque;
      ++pousos[faixa_pouso(*v.toque)];
    }
    if (v.minutos) mais_longo = mais_longo ? std::max(*mais_longo, m) : m;
    if (v.prevista && v.saida) {
      auto p = ler_utc_texto(*v.prevista), s = ler_utc_texto(*v.saida);
      if (p && s) {
        ++com_horario;
        if (std::fabs(*s - *p) <= 15 * 60) ++pontuais;
      }
    }
    por_mes[v.data.substr(0, 7)] += m;
    auto& t = por_tipo[v.icao_tipo];
    ++t.first;
    t.second += m;
    ++rotas[{v.origem, v.destino}];
  }
  Json totais;
  totais["minutos"] = minutos;
  totais["voos"] = n;
  totais["distancia"] = rastreio::arredondar(dist);
  totais["combustivel"] = comb;
  totais["nota_media"] = n_notas ? Json(rastreio::arredondar(soma_notas / n_notas, 1)) : Json(nullptr);
  totais["pouso_medio"] = n_toque ? Json(rastreio::arredondar(static_cast<double>(soma_toque) / n_toque))
                                  : Json(nullptr);
  totais["melhor_pouso"] = melhor ? Json(*melhor) : Json(nullptr);
  totais["pontuais"] = pontuais;
  totais["com_horario"] = com_horario;
  totais["mais_longo"] = mais_longo ? Json(*mais_longo) : Json(nullptr);
  totais["notas_100"] = notas_100;

  Json meses = Json::array();
  for (const auto& [mes, m] : por_mes) meses.push_back({{"mes", mes}, {"minutos", m}});
  Json faixas = Json::array();
  for (const auto& [f, q] : pousos) faixas.push_back({{"faixa", f}, {"n", q}});
  std::vector<std::pair<std::string, std::pair<std::int64_t, std::int64_t>>> tipos(por_tipo.begin(),
                                                                                 por_tipo.end());
  std::stable_sort(tipos.begin(), tipos.end(),
                   [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  Json jt = Json::array();
  for (const auto& [tipo, q] : tipos)
    jt.push_back({{"icao_tipo", tipo}, {"voos", q.first}, {"minutos", q.second}});
  std::vector<std::pair<std::pair<std::string, std::string>, std::int64_t>> rs(rotas.begin(), rotas.end());
  std::stable_sort(rs.begin(), rs.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (rs.size() > 5) rs.resize(5);
  Json jr = Json::array();
  for (const auto& [rota, q] : rs)
    jr.push_back({{"origem", rota.first}, {"destino", rota.second}, {"voos", q}});
  return Json{{"totais", totais}, {"por_mes", meses}, {"pousos", faixas}, {"por_tipo", jt}, {"rotas", jr}};
}

}  // namespace darevuze::site_local
