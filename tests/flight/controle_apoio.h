#pragma once

// The lifecycle without a window: a host that records what the window would
// show and answers its questions, the pump the window runs every 250 ms, the
// local airline site behind a relay that can fail chosen requests, and a test
// fixture with all of them.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/controle_voo.h"
#include "site/mensagens.h"
#include "tests/comum/pasta_temporaria.h"
#include "tests/comum/servidor_loopback.h"
#include "tools/site-local/servidor_local.h"

namespace darevuze::voo::teste {

class AnfitriaoTeste : public AnfitriaoVoo {
 public:
  std::shared_ptr<const site::Site> site() const override { return cliente; }
  const Aeroportos& aeroportos() const override { return tabela; }
  std::optional<site::Reserva> reserva_selecionada() const override { return reserva; }
  std::string comentario() const override { return texto_comentario; }
  // Like a real box, the question is open while `enquanto_pergunta` runs (the
  // event loop: the pump, replies, timers); the answer comes only afterwards.
  bool perguntar(const std::string& texto, bool padrao_sim) override {
    perguntas.push_back(texto);
    padroes.push_back(padrao_sim);
    if (auto f = std::exchange(enquanto_pergunta, nullptr)) f();
    if (respostas.empty()) return true;
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  void informar(const std::string& texto) override { infos.push_back(texto); }
  void erro(const std::string& texto) override { erros.push_back(texto); }
  void log(const std::string& texto) override { logs.push_back(texto); }
  void ir(const std::string& pagina) override { paginas.push_back(pagina); }
  void conectar() override { ++conexoes; }
  void botoes(const BotoesVoo& b) override { estados_botoes.push_back(b); }
  void voo_iniciado(const Json& info) override { iniciados.push_back(info); }
  void voo_encerrado() override { ++encerrados; }
  std::string piloto() const override { return codigo_piloto; }

  bool no_log(const std::string& texto) const {
    for (const auto& l : logs)
      if (l == texto) return true;
    return false;
  }
  int contar_log(const std::string& prefixo) const {
    int n = 0;
    for (const auto& l : logs) n += l.rfind(prefixo, 0) == 0;
    return n;
  }
  BotoesVoo botoes_agora() const {
    return estados_botoes.empty() ? BotoesVoo{} : estados_botoes.back();
  }

  std::shared_ptr<const site::Site> cliente;
  Aeroportos tabela;
  std::optional<site::Reserva> reserva;
  std::string texto_comentario;
  std::string codigo_piloto;
  std::deque<bool> respostas;  // then "yes"
  // Runs once, inside the next question, before it is answered.
  std::function<void()> enquanto_pergunta;
  std::vector<bool> padroes;  // the answer each question gives on Enter

  std::vector<std::string> perguntas, infos, erros, logs, paginas;
  std::vector<BotoesVoo> estados_botoes;
  std::vector<Json> iniciados;
  int encerrados = 0;
  int conexoes = 0;
};

// The window's pump: task results (errors logged and, unless quiet, shown), then
// the worker's messages.
class Bomba {
 public:
  Bomba(AnfitriaoTeste& a, const Tarefas& tarefas) : a_(a), tarefas_(tarefas) {}

  void passar(ControleVoo& c) {
    tarefas_.bombear(
        [&](ResultadoTarefa& r) {
          if (r.ok) {
            r.sucesso();
            return;
          }
          if (r.falha) r.falha();
          a_.log("Erro: " + r.mensagem);
          if (!r.quieto) a_.erro(r.mensagem);
        },
        [&]() -> std::shared_ptr<FilaMensagens> { return c.voo() ? c.voo()->saida : nullptr; },
        [&](const Mensagem& m) {
          if (m.tipo == "log")
            a_.log(m.carga.get<std::string>());
          else if (m.tipo == "pouso")
            pousos.push_back(m.carga.get<long long>());
          else if (m.tipo == "estado")
            ++estados;
        },
        [&](const std::string& e) { a_.log("Erro: " + e); });
  }

  // Pumps until `cond` holds, for at most `s` seconds of real time.
  bool ate(ControleVoo& c, const std::function<bool()>& cond, double s = 20) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(s);
    while (true) {
      passar(c);
      if (cond()) return true;
      if (std::chrono::steady_clock::now() > fim) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  std::vector<long long> pousos;
  int estados = 0;

 private:
  AnfitriaoTeste& a_;
  const Tarefas& tarefas_;
};

// Relays every request to the local airline site, except those `falhar` picks,
// which get 500 with an "erro" message. Records each request with the flight's
// clock time.
class Rele {
 public:
  struct Pedido {
    std::string metodo, caminho;
    Json corpo;
    double quando = 0;
    bool falhou = false;
    std::string autorizacao;  // the Authorization header as sent
  };
  static constexpr const char* MENSAGEM_FALHA = "site em manutenção";

  Rele(std::string destino, const Relogio& relogio)
      : destino_(std::move(destino)), relogio_(relogio) {
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
      std::function<void(const std::string&, const std::string&)> antes;
      {
        std::lock_guard lk(m_);
        antes = antes_;
      }
      if (antes) antes(req.method, req.path);
      bool falha = false;
      {
        std::lock_guard lk(m_);
        falha = falhar_ && falhar_(req.method, req.path);
        pedidos_.push_back({req.method, req.path, Json::parse(req.body, nullptr, false),
                            relogio_.agora(), falha, req.get_header_value("Authorization")});
      }
      if (falha) {
        res.status = 500;
        res.set_content(json_texto(Json{{"erro", MENSAGEM_FALHA}}), "application/json");
        return;
      }
      httplib::Client cli(destino_);
      httplib::Headers h;
      if (req.has_header("Authorization"))
        h.emplace("Authorization", req.get_header_value("Authorization"));
      httplib::Result r = req.method == "GET" ? cli.Get(req.target, h)
                          : req.method == "DELETE"
                              ? cli.Delete(req.target, h)
                              : cli.Post(req.target, h, req.body, "application/json");
      if (!r) {
        res.status = 502;
        return;
      }
      res.status = r->status;
      res.set_content(r->body, "application/json");
    };
    srv_.Get(".*", tratar);
    srv_.Post(".*", tratar);
    srv_.Delete(".*", tratar);
    rede_.emplace(srv_);
  }

  std::string url() const { return rede_->url(); }
  void falhar(std::function<bool(const std::string& metodo, const std::string& caminho)> f) {
    std::lock_guard lk(m_);
    falhar_ = std::move(f);
  }
  // Runs on the server's thread before each request is relayed, outside the
  // relay's lock: a test holds a request back by waiting in it.
  void antes_de_cada(std::function<void(const std::string& metodo, const std::string& caminho)> f) {
    std::lock_guard lk(m_);
    antes_ = std::move(f);
  }
  std::vector<Pedido> pedidos() const {
    std::lock_guard lk(m_);
    return pedidos_;
  }
  std::vector<Pedido> pedidos(const std::string& metodo, const std::string& fim_do_caminho) const {
    std::vector<Pedido> out;
    for (auto& p : pedidos())
      if (p.metodo == metodo && p.caminho.size() >= fim_do_caminho.size() &&
          p.caminho.compare(p.caminho.size() - fim_do_caminho.size(), fim_do_caminho.size(),
                            fim_do_caminho) == 0)
        out.push_back(p);
    return out;
  }

 private:
  std::string destino_;
  const Relogio& relogio_;
  httplib::Server srv_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
  mutable std::mutex m_;
  std::function<bool(const std::string&, const std::string&)> falhar_;
  std::function<void(const std::string&, const std::string&)> antes_;
  std::vector<Pedido> pedidos_;
};

// Never destroyed, and reachable to the end, so a leak checker does not count it.
inline RelogioVirtual& relogio_do_processo() {
  static auto* const todos = new std::vector<std::unique_ptr<RelogioVirtual>>;
  return *todos->emplace_back(std::make_unique<RelogioVirtual>());
}

inline bool chegou(const Voo& w) {
  std::lock_guard lk(w.trava);
  return w.r.terminou;
}

// The local airline site with the demo pilot signed in, a relay before it, the
// day's first reservation selected and the airport table filled; every worker a
// test started ends before its folder and the servers go.
class Ciclo : public ::testing::Test {
 protected:
  void SetUp() override {
    site_local::OpcoesServidor o;
    o.banco = pasta.caminho() / "site.db";
    o.iteracoes_senha = 1000;
    o.log = &log_servidor;
    o.relogio = &relogio_site;
    servidor = std::make_unique<site_local::ServidorLocal>(o);
    servidor->companhia().definir_piloto("ZIV001", "senha-de-teste");
    servidor->iniciar(0);
    rele = std::make_unique<Rele>(servidor->url(), rel);

    const std::string chave = site::entrar(site::Site(servidor->url()), "ZIV001", "senha-de-teste");
    direto = std::make_unique<site::Site>(servidor->url(), chave);
    // The demo pilot starts with reservations of the day.
    const auto reservas = site::perfil(*direto).reservas;
    ASSERT_FALSE(reservas.empty());

    a.cliente = std::make_shared<const site::Site>(rele->url(), chave, 5.0);
    a.reserva = reservas.front();
    for (const auto& ap : site::aeroportos(*direto)) a.tabela[ap.icao] = {ap.lat, ap.lon};
    // A millisecond per wait: the four-minute test flight takes about a second,
    // and the worker never spins while the test looks elsewhere.
    rel.ao_esperar = [](double) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  }

  void TearDown() override {
    // Every worker ends before the folder and the servers go.
    for (auto& c : controles)
      if (c->voo()) {
        c->voo()->parar.definir();
        c->voo()->esperar_fim(10);
      }
    for (auto& w : voos) {
      w->parar.definir();
      w->esperar_fim(10);
    }
    controles.clear();
    rele.reset();
    if (servidor) servidor->parar();
  }

  ControleVoo& novo_controle(AnfitriaoTeste& anf, bool teste = true) {
    OpcoesControle o;
    o.teste = teste;
    o.relogio = &rel;
    o.arq_voo = arq;
    o.diario = diario;
    controles.push_back(std::make_unique<ControleVoo>(anf, tarefas, o));
    return *controles.back();
  }
  ControleVoo& novo_controle() { return novo_controle(a); }

  // A flight closed mid-way: its resume file stays and the site holds it open.
  std::optional<site::VooAberto> voo_interrompido() {
    ControleVoo& c = novo_controle();
    EXPECT_TRUE(iniciar(c, bomba));
    EXPECT_TRUE(bomba.ate(c, [&] { return std::filesystem::exists(arq); }));
    EXPECT_TRUE(c.fechar());
    return site::perfil(*direto).voo_aberto;
  }
  // The next run's window: the same site and airports.
  void proxima_abertura(AnfitriaoTeste& b) const {
    b.cliente = a.cliente;
    b.tabela = a.tabela;
  }

  // The relay answers 500 to every POST whose path holds `trecho`.
  void falhar_post(std::string trecho) {
    rele->falhar([trecho = std::move(trecho)](const std::string& m, const std::string& c) {
      return m == "POST" && c.find(trecho) != std::string::npos;
    });
  }

  // Starts the selected reservation and pumps until the worker exists.
  std::shared_ptr<Voo> iniciar(ControleVoo& c, Bomba& b) {
    c.iniciar();
    EXPECT_TRUE(b.ate(c, [&] { return c.voo() != nullptr; }));
    if (c.voo()) voos.push_back(c.voo());
    return c.voo();
  }

  darevuze::teste::PastaTemporaria pasta;
  const std::filesystem::path arq = pasta.caminho() / "voo_em_andamento.json";
  // Noon in Brasília on a Friday, so the day's timetable has free legs ahead.
  RelogioVirtual relogio_site{1741359600.0};
  // Detached worker threads may read their clock after a test gives up on them:
  // it lives as long as the process.
  RelogioVirtual& rel = relogio_do_processo();
  std::ostringstream log_servidor;
  std::unique_ptr<site_local::ServidorLocal> servidor;
  std::unique_ptr<Rele> rele;
  std::unique_ptr<site::Site> direto;
  AnfitriaoTeste a;
  Tarefas tarefas;
  Bomba bomba{a, tarefas};
  std::vector<std::unique_ptr<ControleVoo>> controles;
  std::vector<std::shared_ptr<Voo>> voos;
  // Handed to each controller made from here on.
  std::shared_ptr<DiarioVoo> diario;
};

}  // namespace darevuze::voo::teste
