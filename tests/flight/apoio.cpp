/*
 * Feeds flight worker tests from both ends: a loopback HTTP server takes the position uploads, and
 * a scripted source hands out samples, empty readings and errors in order. Requests land on the
 * server's thread while the test thread sets hooks and reads the record, so one mutex guards that
 * shared state. The source has no lock; its call log and script change with each call. The
 * remaining helpers build scripts and drain the message queue into a vector that the counting
 * functions then search.
 */
#include "apoio.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/comum/servidor_loopback.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace darevuze::voo::teste {

namespace fs = std::filesystem;

SiteLocal::SiteLocal(const Relogio* relogio)
    : svr_(std::make_unique<httplib::Server>()), relogio_(relogio ? relogio : &relogio_sistema()) {
  svr_->Post(R"(/api/acars/([^/]+)/posicao)",
             [this](const httplib::Request& req, httplib::Response& res) {
               std::function<void()> ao_receber;
               bool falha = false;
               {
                 std::lock_guard lk(m_);
                 Pedido p;
                 p.caminho = req.path;
                 p.corpo_bruto = req.body;
                 // With exceptions off, a malformed body gives a discarded JSON value instead of
                 // throwing; corpo_bruto still holds the bytes received.
                 p.corpo = Json::parse(req.body, nullptr, false);
                 p.quando = relogio_->agora();
                 // The count is taken before this request is stored, so the first one sees 0. The
                 // predicate runs with m_ held and must not call back into pedidos() or the
                 // setters, which would lock it again.
                 falha = falhar_ && falhar_(pedidos_.size());
                 pedidos_.push_back(std::move(p));
                 ao_receber = ao_receber_;
               }
               // Called on a copy after m_ is released, so the hook may call pedidos(), which
               // already includes this request, or replace itself.
               if (ao_receber) ao_receber();
               if (falha) {
                 res.status = 500;
                 res.set_content(json_texto(Json{{"erro", MENSAGEM_FALHA}}), "application/json");
               } else {
                 res.set_content("{}", "application/json");
               }
             });
  rede_ = std::make_unique<darevuze::teste::ServidorLoopback>(*svr_);
}

// Defined here because the header only forward-declares the two server types, and unique_ptr needs
// them complete to delete them.
SiteLocal::~SiteLocal() = default;

std::string SiteLocal::url() const {
  return rede_->url();
}

site::Site SiteLocal::cliente() const {
  return site::Site(url(), "chave-de-teste", 5.0);
}

std::vector<SiteLocal::Pedido> SiteLocal::pedidos() const {
  std::lock_guard lk(m_);
  return pedidos_;
}

void SiteLocal::definir_falha(std::function<bool(size_t)> falhar) {
  std::lock_guard lk(m_);
  falhar_ = std::move(falhar);
}

void SiteLocal::definir_ao_receber(std::function<void()> f) {
  std::lock_guard lk(m_);
  ao_receber_ = std::move(f);
}

rastreio::Amostra parado(double marca) {
  rastreio::Amostra a;
  // One unit of marca moves the latitude by 0.0001 degrees: parado(3) gives -23.4297.
  a.lat = -23.43 + marca * 1e-4;
  a.lon = -46.47;
  a.alt_ft = 2460;
  a.agl_ft = 0;
  a.proa = 90;
  a.no_chao = true;
  a.motores = false;
  a.freio_estac = true;
  a.luz_pouso = false;
  a.combustivel_kg = 4000;
  return a;
}

Passo S(rastreio::Amostra a) {
  return Passo{Passo::Tipo::amostra, a, {}};
}
Passo V() {
  return Passo{Passo::Tipo::vazia, {}, {}};
}
Passo F(std::string erro) {
  return Passo{Passo::Tipo::falha, {}, std::move(erro)};
}

std::vector<Passo> vezes(int n, const Passo& p) {
  return std::vector<Passo>(n, p);
}

std::vector<Passo> operator+(std::vector<Passo> a, const std::vector<Passo>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

FonteRoteiro::FonteRoteiro(std::vector<Passo> leituras, std::deque<bool> conexoes)
    : leituras_(leituras.begin(), leituras.end()), conexoes_(std::move(conexoes)) {}

// The call is recorded even when it throws. With conexoes {false, true}, the first call throws,
// the second connects, and so do later ones, as the queue is then empty.
void FonteRoteiro::conectar() {
  chamadas.push_back("conectar");
  if (!conexoes_.empty()) {
    const bool ok = conexoes_.front();
    conexoes_.pop_front();
    if (!ok) throw fontes::ErroFonte("simulador não encontrado");
  }
}

std::optional<rastreio::Amostra> FonteRoteiro::ler() {
  chamadas.push_back("ler");
  // A logic_error, not the ErroFonte of a scripted failure, tells a script that is too short from
  // a planned read error.
  if (leituras_.empty()) throw std::logic_error("script exhausted: the loop read past its end");
  Passo p = leituras_.front();
  // Removed before its outcome is known, so a failed read uses up its step and the next call moves
  // on.
  leituras_.pop_front();
  switch (p.tipo) {
    case Passo::Tipo::amostra:
      return p.a;
    case Passo::Tipo::vazia:
      return std::nullopt;
    case Passo::Tipo::falha:
      throw fontes::ErroFonte(p.erro);
  }
  return std::nullopt;
}

void FonteRoteiro::desconectar() noexcept {
  chamadas.push_back("desconectar");
}

int FonteRoteiro::contar(const std::string& chamada) const {
  int n = 0;
  for (const auto& c : chamadas) n += c == chamada;
  return n;
}

// Takes messages out of the queue, so a second call returns only what arrived since.
std::vector<Mensagem> drenar(FilaMensagens& fila) {
  std::vector<Mensagem> ms;
  while (auto m = fila.tirar()) ms.push_back(std::move(*m));
  return ms;
}

std::vector<std::string> logs(const std::vector<Mensagem>& ms) {
  std::vector<std::string> ls;
  for (const auto& m : ms)
    if (m.tipo == "log") ls.push_back(m.carga.get<std::string>());
  return ls;
}

int contar(const std::vector<Mensagem>& ms, const std::string& tipo, const Json& carga) {
  int n = 0;
  for (const auto& m : ms) n += m.tipo == tipo && m.carga == carga;
  return n;
}

int contar_tipo(const std::vector<Mensagem>& ms, const std::string& tipo) {
  int n = 0;
  for (const auto& m : ms) n += m.tipo == tipo;
  return n;
}

// A missing file reads as an empty string, the same as an empty one.
std::string ler_arquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

Json info_exemplo() {
  return Json{{"voo_id", 4321},           {"numero", "RZV1234"},     {"origem", "SBGR"},
              {"destino", "SBRJ"},        {"matricula", "PR-RZA"},   {"cidade", "São Paulo"},
              {"partida_local", "14:05"}, {"chegada_local", "15:10"}};
}

}  // namespace darevuze::voo::teste
