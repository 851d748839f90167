#pragma once

// Window tests: a scripted airline site on 127.0.0.1, message boxes answered by
// the test, and a fixture with a private application-data folder.

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"
#include "flight/voo.h"
#include "sources/fontes.h"
#include "tests/comum/chaveiro_falso.h"
#include "tests/comum/esperar_qt.h"
#include "tests/comum/servidor_loopback.h"
#include "ui/app.h"
#include "ui/dialogos.h"
#include "ui/pagina_registro.h"

namespace darevuze::ui::teste {

struct Pedido {
  std::string metodo;
  std::string caminho;
  std::string corpo;
  std::string autorizacao;
  std::string alvo;  // the path with its query, as sent
};

struct Resposta {
  int status = 200;
  std::string corpo = "{}";
  int atraso_ms = 0;  // the site thinks this long before it answers
};

// Answers each "METHOD /path" with the reply set for it (404 otherwise) and
// records every request.
class SiteFalso {
 public:
  SiteFalso() {
    auto tratar = [this](const httplib::Request& req, httplib::Response& res) {
      Resposta r{404, R"({"erro":"Rota desconhecida."})"};
      {
        std::lock_guard l(m_);
        pedidos_.push_back(
            {req.method, req.path, req.body, req.get_header_value("Authorization"), req.target});
        const auto it = rotas_.find(req.method + " " + req.path);
        if (it != rotas_.end()) r = it->second;
      }
      if (r.atraso_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.atraso_ms));
      res.status = r.status;
      res.set_content(r.corpo, "application/json");
    };
    srv_.Get(".*", tratar);
    srv_.Post(".*", tratar);
    srv_.Delete(".*", tratar);
    rede_.emplace(srv_);
  }

  std::string url() const { return rede_->url(); }

  void rota(const std::string& metodo_caminho, Resposta r) {
    std::lock_guard l(m_);
    rotas_[metodo_caminho] = std::move(r);
  }
  void rota(const std::string& metodo_caminho, const Json& corpo) {
    rota(metodo_caminho, Resposta{200, corpo.dump()});
  }

  std::vector<Pedido> pedidos() const {
    std::lock_guard l(m_);
    return pedidos_;
  }
  int contar(const std::string& metodo, const std::string& caminho) const {
    int n = 0;
    for (const auto& p : pedidos())
      if (p.metodo == metodo && p.caminho == caminho) ++n;
    return n;
  }

 private:
  // Declared before the server so they outlive it: a request still being
  // handled while the fixture goes must find them whole.
  mutable std::mutex m_;
  std::map<std::string, Resposta> rotas_;
  std::vector<Pedido> pedidos_;
  httplib::Server srv_;
  std::optional<darevuze::teste::ServidorLoopback> rede_;
};

// Records every box and answers yes/no questions from a list (then "yes").
class DialogosFalsos : public Dialogos {
 public:
  struct Caixa {
    std::string tipo;  // "pergunta", "pergunta3" (yes / no / cancel), "info", "erro"
    std::string texto;
    Resposta padrao = Resposta::nao;  // what Enter would answer
  };
  bool perguntar_sim_nao(QWidget*, const QString& texto, Resposta padrao) override {
    caixas.push_back({"pergunta", texto.toStdString(), padrao});
    if (auto f = std::exchange(ao_perguntar, nullptr)) f();
    if (respostas.empty()) return true;
    const bool r = respostas.front();
    respostas.pop_front();
    return r;
  }
  Resposta perguntar_sim_nao_cancelar(QWidget*, const QString& texto, Resposta padrao) override {
    caixas.push_back({"pergunta3", texto.toStdString(), padrao});
    if (respostas3.empty()) return Resposta::cancelar;
    const Resposta r = respostas3.front();
    respostas3.pop_front();
    return r;
  }
  void informar(QWidget*, const QString& texto) override {
    caixas.push_back({"info", texto.toStdString()});
  }
  void erro(QWidget*, const QString& texto) override {
    caixas.push_back({"erro", texto.toStdString()});
    if (ao_erro) ao_erro();
  }

  // The save dialog: recorded as a box of type "arquivo" (its title), answered
  // with `arquivo` (empty: the pilot gave up).
  QString arquivo_para_gravar(QWidget*, const QString& titulo, const QString& sugestao,
                              const QString& filtro) override {
    caixas.push_back({"arquivo", titulo.toStdString()});
    sugestoes.push_back({sugestao, filtro});
    return arquivo;
  }

  std::vector<Caixa> caixas;
  QString arquivo;
  std::vector<std::pair<QString, QString>> sugestoes;  // path and filter of each save dialog
  // Runs while an error box is up, as a real box's own event loop would.
  std::function<void()> ao_erro;
  // Runs once, inside the next yes/no question, before it is answered.
  std::function<void()> ao_perguntar;
  std::deque<bool> respostas;
  std::deque<Resposta> respostas3;  // then "cancel"
};

// One reservation as the site sends it in the profile.
inline Json reserva(int id, const std::string& numero, Json extra = Json::object()) {
  Json r = {{"id", id},
            {"numero", numero},
            {"data_voo", "2025-03-07"},
            {"partida_local", "18:30"},
            {"partida_utc", "2025-03-07 21:30:00"},
            {"chegada_local", "19:45"},
            {"origem", "SBGR"},
            {"destino", "SBRJ"},
            {"cidade_origem", "São Paulo"},
            {"cidade_destino", "Rio de Janeiro"},
            {"matricula", "PR-ZVA"},
            {"modelo", "Airbus A320neo"},
            {"icao_tipo", "A20N"},
            {"duracao_min", 75},
            {"distancia_nm", 199.6}};
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

inline Json perfil(Json reservas = Json::array(), Json extra = Json::object()) {
  Json p = {{"piloto", {{"nome", "Ana Duarte"}, {"codigo", "ZIV001"}}},
            {"patente", "Primeira Oficial"},
            {"proxima_patente", {{"nome", "Comandante"}, {"horas", 50}}},
            {"horas", 12.5},
            {"voos_aprovados", 7},
            {"reservas", reservas}};
  for (auto& [k, v] : extra.items()) p[k] = v;
  return p;
}

// Each test gets its own APPDATA, under a user folder named "João", and an
// in-memory credential store; the window is built by abrir().
class Janela : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pasta.isValid());
    // A variable left unset would send the window to the user's own folder or
    // site. The folder's name is outside ASCII, as many pilots' user folders are.
    ASSERT_TRUE(QDir().mkpath(appdata()));
#ifdef _WIN32
    // Windows reads the variable as UTF-16: no code page in between.
    ASSERT_EQ(_wputenv_s(L"APPDATA", reinterpret_cast<const wchar_t*>(
                                         QDir::toNativeSeparators(appdata()).utf16())),
              0);
#else
    ASSERT_TRUE(qputenv("APPDATA", appdata().toLocal8Bit()));
#endif
    ASSERT_TRUE(qputenv("DAREVUZE_SITE_PADRAO", "http://127.0.0.1:9"));
    ASSERT_TRUE(qputenv("DAREVUZE_METAR_URL", "http://127.0.0.1:9"));
    dialogos = std::make_shared<DialogosFalsos>();
  }
  void TearDown() override {
    app.reset();
    // Handlers still queued hold nothing of the window; let pending deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QString appdata() const {
    return pasta.path() + QStringLiteral("/Jo\u00e3o/AppData");
  }
  std::filesystem::path pasta_cfg() const {
    return std::filesystem::path(appdata().toStdU16String()) / "Darevuze";
  }

  // Writes config.json as a previous run would have left it, and nothing else
  // (no stored key from an earlier case).
  void gravar_cfg(const Json& cfg) {
    loja->entrada.reset();
    std::filesystem::remove_all(pasta_cfg());
    std::filesystem::create_directories(pasta_cfg());
    std::ofstream(pasta_cfg() / "config.json") << cfg.dump(1);
  }
  Json ler_arquivo_cfg() const {
    std::ifstream f(pasta_cfg() / "config.json");
    return Json::parse(f);
  }

  App& abrir(bool modo_teste = false) {
    OpcoesApp o;
    o.teste = modo_teste;
    o.dialogos = dialogos;
    o.chaveiro = loja;
    app = std::make_unique<App>(o);
    app->show();
    return *app;
  }

  // An open window connected to the fake site with `p` as the profile.
  App& conectado(const Json& p) {
    site.rota("GET /api/acars/eu", p);
    site.rota("GET /api/aeroportos", Json::array());
    gravar_cfg({{"url", site.url()}, {"chave", "chave-boa"}});
    abrir();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->sessao().perfil().has_value(); }, 5000));
    return *app;
  }

  // Waits until every background task the window started has ended and the
  // pump has handled its result: whatever a reply does, it has done by then.
  // The sign to wait for before checking that something did not happen.
  void esperar_tarefas() {
    ESPERAR_IGUAL(app->tarefas_em_curso(), 0, 10000);
  }

  // Waits for `passagens` passes of the queue pump that begin after this call,
  // each seen by a marker put in the task queue. Passes lie at least 250 ms
  // apart, so after three every timer of the window set before the call for
  // 300 ms (the connect after a key is found) has fired.
  void esperar_bomba(int passagens = 1) {
    for (int i = 0; i < passagens; ++i) {
      auto passou = std::make_shared<bool>(false);
      ResultadoTarefa marca;
      marca.ok = true;
      marca.sucesso = [passou] { *passou = true; };
      app->tarefas().fila->por(std::move(marca));
      ESPERAR_QUE(*passou, 10000);
    }
  }

  // A flight in progress whose worker never runs, taken by the window's lifecycle;
  // what the test puts in `saida` reaches the window as the worker's messages.
  void voo_parado(App& a, std::shared_ptr<voo::FilaMensagens> saida = nullptr) {
    a.controle()._assumir(
        std::make_shared<voo::Voo>(
            site::Site(site.url(), "k"), Json{{"voo_id", 9}},
            std::make_unique<fontes::FonteTeste>(fontes::Coord{0, 0}, fontes::Coord{1, 1}),
            std::move(saida), std::nullopt, relogio_sistema(),
            std::filesystem::path(pasta.path().toStdU16String()) / "voo.json"),
        Json{{"voo_id", 9}});
  }

  // The log view's lines without their time prefix.
  std::vector<std::string> linhas_log() const;
  bool no_log(const std::string& texto) const {
    for (const auto& l : linhas_log())
      if (l == texto) return true;
    return false;
  }

  QTemporaryDir pasta;
  SiteFalso site;
  std::shared_ptr<DialogosFalsos> dialogos;
  std::shared_ptr<darevuze::teste::ChaveiroFalso> loja =
      std::make_shared<darevuze::teste::ChaveiroFalso>();
  std::unique_ptr<App> app;
};

inline std::vector<std::string> Janela::linhas_log() const {
  std::vector<std::string> out;
  // Each line starts with "HH:MM:SS  ".
  for (const QString& l : app->registro()->texto()->toPlainText().split('\n'))
    out.push_back(l.mid(10).toStdString());
  return out;
}

}  // namespace darevuze::ui::teste
