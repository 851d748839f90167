// darevuze-capturas PASTA [TELA]: PNGs of the login screen, of each page, of the
// side windows and of the settings dialog, with demo data, for reviewing the
// look. TELA is the screen's free area and scale, as Windows gives them
// ("1920x1008@1.5": a 1080p laptop at 150 % above its taskbar; 1920x1040 at
// 100 % when left out); on the offscreen platform the window fits itself to it
// as on Windows, and the PNGs are in the screen's own pixels. Uses a private
// application-data folder, with a logbook of three flights flown on a virtual
// clock, and never calls the site.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <filesystem>

#include "base/relogio.h"
#include "diario/diario.h"
#include "flight/voo.h"
#include "site/chaveiro.h"
#include "site/pastas.h"
#include "sources/fontes.h"
#include "tools/capturas/demo.h"
#include "tools/comum/tela_offscreen.h"
#include "ui/app.h"
#include "ui/aviso_pouso.h"
#include "ui/dialogo_config.h"
#include "ui/dialogos.h"
#include "ui/encaixe_tela.h"
#include "ui/janela_detalhe.h"
#include "ui/janela_diario.h"
#include "ui/kit/botao.h"
#include "ui/kit/tabela.h"
#include "ui/menu_lateral.h"
#include "ui/mini_painel.h"
#include "ui/pagina_briefing.h"
#include "ui/pagina_diario.h"
#include "ui/pagina_estatisticas.h"
#include "ui/pagina_historico.h"
#include "ui/pagina_inicio.h"
#include "ui/pagina_reservar.h"
#include "ui/pagina_voo.h"
#include "ui/planejador.h"
#include "ui/sessao.h"

namespace darevuze::ui {

namespace {

QString rect_texto(const QRect& r) {
  return QStringLiteral("%1 x %2 em (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

bool salvar(QWidget* w, const QDir& dir, const QString& nome, QTextStream& out) {
  QCoreApplication::sendPostedEvents();
  const QPixmap pm = w->grab();
  const QString arq = dir.filePath(nome + ".png");
  const bool ok = pm.save(arq, "PNG");
  out << (ok ? "" : "falhou: ") << arq << " (" << pm.width() << " x " << pm.height() << ")\n";
  return ok;
}

class ChaveiroVazio final : public site::Chaveiro {
 public:
  void ler(Pronto pronto) override { pronto({Estado::ausente, {}}); }
  void gravar(std::string, Pronto pronto) override { pronto({}); }
  void apagar(Pronto pronto) override { pronto({Estado::ausente, {}}); }
};

// Lays out what changed before a picture is taken: a label that grows moves its
// card one level per pass of the event loop.
bool salvar_pronto(QWidget* w, const QDir& dir, const QString& nome, QTextStream& out) {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return salvar(w, dir, nome, out);
}

// Feeds the test flight's readings from second `de` to `ate` straight into a
// worker that never runs, and lists the new events on the flight page as the
// pump would.
void voar(App& app, const fontes::FonteTeste& fonte, const RelogioVirtual& relogio, int de,
          int ate) {
  voo::Voo& v = *app.controle().voo();
  for (int t = de; t <= ate; ++t) {
    relogio.avancar(1);
    const auto a = fonte.ler_em(t);
    if (!a) continue;
    std::vector<rastreio::Evento> novos;
    {
      std::lock_guard lk(v.trava);
      const size_t n = v.r.eventos.size();
      v.r.amostra(*a, 1);
      v.amostra = a;
      novos.assign(v.r.eventos.begin() + static_cast<std::ptrdiff_t>(n), v.r.eventos.end());
    }
    for (const auto& e : novos) app._novo_evento(QString::fromStdString(voo::linha_evento(e)));
  }
  app._mostrar_estado();
}

// The flight page mid-flight and after the touchdown, the mini panel and the
// landing notice, from a test flight between São Paulo and Rio.
bool capturar_voo(App& app, const QDir& dir, const QString& pasta_voo, QTextStream& out) {
  const fontes::Coord sbgr{-23.4356, -46.4731}, sbrj{-22.9105, -43.1631};
  site::Aeroporto gr{"SBGR", sbgr.first, sbgr.second, "Guarulhos", {}};
  site::Aeroporto rj{"SBRJ", sbrj.first, sbrj.second, "Rio de Janeiro", {}};
  app.sessao().acrescentar_aeroportos({gr, rj});
  const Json info = {{"voo_id", 5123},          {"numero", "ZAV1204"},   {"origem", "SBGR"},
                     {"destino", "SBRJ"},       {"matricula", "PR-ZVA"}, {"partida_local", "18:30"},
                     {"chegada_local", "19:45"}};
  RelogioVirtual relogio;
  auto fonte = std::make_unique<fontes::FonteTeste>(sbgr, sbrj, 24000, 240, false, relogio);
  const fontes::FonteTeste& leituras = *fonte;
  voo::ControleVoo& controle = app.controle();
  controle._assumir(
      std::make_shared<voo::Voo>(site::Site("http://127.0.0.1:9"), info, std::move(fonte), nullptr,
                                 std::nullopt, relogio,
                                 std::filesystem::path(pasta_voo.toStdU16String()) / "voo.json"),
      info);
  app.pagina_voo()->iniciado(info);
  app.pagina_voo()->e_coment()->setText("Vento cruzado na final, tudo tranquilo.");
  app.ir("voo");

  bool ok = true;
  voar(app, leituras, relogio, 0, 130);
  app._novo_evento("⚠ Luz de pouso apagada abaixo de 10.000 ft  (-5)");
  ok = salvar_pronto(&app, dir, "voo_em_cruzeiro", out) && ok;

  app.alternar_mini();
  ok = salvar_pronto(app.mini(), dir, "mini_painel", out) && ok;

  int toque = 0;
  for (int t = 131; t < 240 && !toque; ++t) {
    voar(app, leituras, relogio, t, t);
    std::lock_guard lk(controle.voo()->trava);
    if (controle.voo()->r.toque_fpm) toque = t;
  }
  voar(app, leituras, relogio, toque + 1, toque + 12);
  ok = salvar_pronto(&app, dir, "voo_depois_do_pouso", out) && ok;
  ok = salvar_pronto(app.mini(), dir, "mini_painel_pouso", out) && ok;

  std::optional<long long> fpm;
  {
    std::lock_guard lk(controle.voo()->trava);
    fpm = controle.voo()->r.toque_fpm;
  }
  auto* aviso = new AvisoPouso(&app, fpm.value_or(0));
  ok = salvar_pronto(aviso, dir, "aviso_pouso", out) && ok;
  aviso->close();

  app.mini()->ocioso();
  ok = salvar_pronto(app.mini(), dir, "mini_painel_sem_voo", out) && ok;
  app.alternar_mini();
  controle._fim_voo();
  return ok;
}

bool esperar(const std::function<bool()>& pronto, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pronto()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The logbook page with its flights, and the window of the graded flight.
bool capturar_diario(App& app, const QDir& dir, QTextStream& out) {
  app.sessao().acrescentar_aeroportos({{"SBGR", -23.4356, -46.4731, "Guarulhos", {}},
                                       {"SBSP", -23.6261, -46.6564, "São Paulo", {}},
                                       {"SBKP", -23.0074, -47.1345, "Campinas", {}},
                                       {"SBRJ", -22.8099, -43.2505, "Rio de Janeiro", {}},
                                       {"SBSJ", -23.2292, -45.8615, "São José dos Campos", {}}});
  PaginaDiario* pg = app.pagina_diario();
  app.ir("diario");
  if (!esperar([&] { return app.tarefas_em_curso() == 0 && pg->tabela()->linhas() >= 3; }, 10000)) {
    out << "falhou: o diário não mostrou os voos\n";
    return false;
  }
  bool ok = salvar_pronto(&app, dir, "pagina_diario", out);
  pg->tabela()->selecionar(pg->tabela()->id(2));
  pg->abrir_voo();
  if (!esperar([&] { return !app.findChildren<JanelaDiario*>().isEmpty(); }, 10000)) {
    out << "falhou: o voo do diário não abriu\n";
    return false;
  }
  JanelaDiario* j = app.findChildren<JanelaDiario*>().front();
  ok = salvar_pronto(j, dir, "diario_voo", out) && ok;
  j->close();
  pg->filtro()->setText("cancelado");
  ok = salvar_pronto(&app, dir, "pagina_diario_filtro", out) && ok;
  pg->filtro()->clear();
  return ok;
}

int capturar(const QString& pasta) {
  QTextStream out(stdout);
  QDir dir(pasta);
  if (!dir.mkpath(".")) {
    out << "não consegui criar " << pasta << "\n";
    return 1;
  }
  // A private, empty configuration and an empty credential store (never the
  // pilot's own): no stored key, so nothing connects.
  QTemporaryDir dados;
  apontar_appdata(dados.path());

  OpcoesApp opcoes;
  opcoes.chaveiro = std::make_shared<ChaveiroVazio>();
  bool ok = true;
  {
    // A new pilot: no reservation, nothing in the logbook or the history yet.
    App nova(opcoes);
    nova.show();
    Json perfil = perfil_demo();
    perfil["reservas"] = Json::array();
    nova.sessao().definir_cfg("chave", "demonstracao");
    nova.mostrar_tela("principal");
    nova.sessao()._conectado(site::ler_perfil(perfil));
    nova.historico()->_mostrar_historico({});
    ok = salvar_pronto(&nova, dir, "nova_inicio", out) && ok;
    nova.ir("historico");
    ok = salvar_pronto(&nova, dir, "nova_historico", out) && ok;
    nova.ir("diario");
    if (!esperar(
            [&] {
              return nova.tarefas_em_curso() == 0 && nova.pagina_diario()->tabela()->linhas() > 0;
            },
            10000))
      out << "falhou: o diário vazio não foi lido\n";
    ok = salvar_pronto(&nova, dir, "nova_diario", out) && ok;
  }

  encher_diario();

  App app(opcoes);
  app.show();
  // Where the window landed, frame included, in the screen's free area.
  if (const QScreen* tela = app.screen())
    out << "tela livre " << rect_texto(tela->availableGeometry()) << " a "
        << tela->devicePixelRatio() << "x; janela " << rect_texto(app.frameGeometry())
        << " (mínimo " << app.minimumWidth() << " x " << app.minimumHeight() << ")\n";
  app.mostrar_tela("login");
  ok = salvar(&app, dir, "login", out) && ok;

  // A pilot with an account (the key stays in memory: nothing connects).
  encher_janela(app);
  app.log(
      "Exemplo de uma linha de registro bem comprida, para ver como a barra de status corta o "
      "texto quando ele passa de cento e dez caracteres.");
  for (const auto& p : PAGINAS) {
    app.ir(QString::fromUtf8(p.chave));
    ok = salvar(&app, dir, QStringLiteral("pagina_%1").arg(p.chave), out) && ok;
  }
  app.ir("reservar");
  app.pagina_reservar()->so_reservaveis()->setChecked(false);
  ok = salvar(&app, dir, "pagina_reservar_todos", out) && ok;
  app.pagina_reservar()->so_reservaveis()->setChecked(true);

  // The briefing page with a plan and the weather (the alternate has no report).
  encher_briefing(app);
  app.ir("briefing");
  ok = salvar(&app, dir, "pagina_briefing_plano", out) && ok;
  app.ir("inicio");

  {
    std::vector<site::Aeroporto> lista;
    for (const auto& [icao, cidade] :
         std::vector<std::pair<std::string, std::string>>{{"SBGR", "Guarulhos"},
                                                          {"SBSP", "São Paulo"},
                                                          {"SBKP", "Campinas"},
                                                          {"SBRJ", "Rio de Janeiro"},
                                                          {"SBGL", "Rio de Janeiro"},
                                                          {"SBPA", "Porto Alegre"},
                                                          {"SBCF", "Belo Horizonte"},
                                                          {"SBBE", "Belém"}})
      lista.push_back({icao, 0, 0, cidade, {}});
    app.sessao().acrescentar_aeroportos(lista);
    auto* p = new JanelaPlanejador(app.sessao(), app.tarefas(), app.dialogos(), relogio_sistema(),
                                   {}, &app);
    p->show();
    p->saindo()->setCurrentText("Campinas — SBKP");
    p->indo()->setCurrentText("Porto Alegre — SBPA");
    p->mostrar_viagens(viagens_demo());
    p->tabela()->selecionar("1.1");
    ok = salvar(p, dir, "planejador", out) && ok;
    p->close();
  }

  ok = capturar_voo(app, dir, dados.path(), out) && ok;
  ok = capturar_diario(app, dir, out) && ok;
  app.ir("inicio");

  // The main pages at the smallest the pilot can make the window on this
  // screen, under Windows' own title bar.
  if (const QScreen* tela = app.screen()) {
    const Encaixe menor = encaixar(tela->availableGeometry(), ferramentas::MOLDURA_WINDOWS,
                                   app.geometry(), {980, 680}, true);
    const QSize antes = app.size();
    app.setMinimumSize(menor.minimo);
    app.resize(menor.minimo);
    for (const char* p : {"inicio", "reservar", "briefing", "voo", "historico", "diario"}) {
      app.ir(p);
      ok = salvar_pronto(&app, dir, QStringLiteral("minima_%1").arg(p), out) && ok;
    }
    app.resize(antes);
    app.ir("inicio");
  }

  app.configuracoes();
  if (auto* d = app.dialogo_config()) {
    QCoreApplication::sendPostedEvents();
    ok = salvar(d, dir, "configuracoes", out) && ok;
    d->close();
  }

  auto* detalhe = new JanelaDetalhe(&app, site::ler_detalhe_voo(detalhe_demo()));
  detalhe->show();
  ok = salvar(detalhe, dir, "detalhe_voo", out) && ok;
  detalhe->close();
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace darevuze::ui

int main(int argc, char** argv) {
  namespace f = darevuze::ferramentas;
  if (argc < 2 || argc > 3) {
    QTextStream(stderr) << "uso: darevuze-capturas PASTA [LARGURAxALTURA@ESCALA]\n";
    return 2;
  }
  const auto tela = f::ler_tela(argc == 3 ? QString::fromLocal8Bit(argv[2]) : "1920x1040@1");
  if (!tela) {
    QTextStream(stderr) << "tela inválida: " << argv[2] << " (por exemplo 1920x1008@1.5)\n";
    return 2;
  }
  // The screen is the offscreen platform's; another platform keeps its own.
  const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM");
  const bool offscreen = plataforma.isEmpty() || plataforma == "offscreen";
  const f::ConfigTela config(*tela);
  f::ArgumentosQt args(2, argv, offscreen ? &config : nullptr);
  QApplication qa(args.argc(), args.argv());
  darevuze::ui::carregar_traducao_qt();
  return darevuze::ui::capturar(QString::fromLocal8Bit(argv[1]));
}
