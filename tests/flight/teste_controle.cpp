// The flight lifecycle without a window: the real worker on the virtual clock,
// test flights against the local airline site, failures injected by a relay.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "base/falha_disco.h"
#include "controle_apoio.h"
#include "site/enderecos.h"
#include "tests/comum/disco_falho.h"

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::PastaTemporaria;

// The nine phase texts in flight order. The list is compared whole against what fases() extracts,
// so a phase that is missing, repeated or out of order fails the test.
const std::vector<std::string> FASES_DO_VOO = {"Táxi",     "Decolagem",       "Subida",
                                               "Cruzeiro", "Descida",         "Aproximação",
                                               "Pouso",    "Táxi de chegada", "Chegada"};

// Keeps the texts of the "fase" events in the order they were recorded and drops other event
// types. It takes no lock itself, so the caller holds the worker's trava while the worker may
// still be adding events. Inside it the local vector hides the file's fs alias.
std::vector<std::string> fases(const rastreio::Rastreador& r) {
  std::vector<std::string> fs;
  for (const auto& e : r.eventos)
    if (e.tipo == "fase") fs.push_back(e.texto);
  return fs;
}

// The whole path of a good flight on one control: start, fly to the arrival, finish, and check
// what the pilot, the relay and the site each saw. The steps build on each other, so ASSERT guards
// the ones whose results are used further down.
TEST_F(Ciclo, VooDeTesteInteiroAteANota) {
  ControleVoo& c = novo_controle();
  a.texto_comentario = "Voo tranquilo — obrigado, torre.";
  // iniciar() returns before there is a worker. The three checks below run before anything is
  // pumped, which is why they see iniciando with every button off; c.voo() is set later, while
  // bomba.ate pumps.
  c.iniciar();
  EXPECT_TRUE(a.perguntas.empty()) << "test mode starts without the question";
  EXPECT_EQ(c.estado(), EstadoVoo::iniciando);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{false, false, false}));
  ASSERT_TRUE(bomba.ate(c, [&] { return c.voo() != nullptr; }));
  const auto w = c.voo();
  voos.push_back(w);

  EXPECT_EQ(c.estado(), EstadoVoo::em_andamento);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{false, true, true}));
  const auto inicio = rele->pedidos("POST", "/api/acars/iniciar");
  ASSERT_EQ(inicio.size(), 1u);
  EXPECT_EQ(inicio[0].corpo, (Json{{"reserva_id", a.reserva->id}, {"sim", "TESTE"}}));
  ASSERT_EQ(a.iniciados.size(), 1u);
  EXPECT_EQ(a.iniciados[0], c.info_voo());
  EXPECT_EQ(c.info_voo()["numero"], a.reserva->numero);
  EXPECT_EQ(a.paginas.back(), "voo");
  // Kept as Json because a flight id can be a number or a text. site::texto_id turns it into the
  // form used in log lines and request paths.
  const Json id = w->voo_id;
  EXPECT_TRUE(
      a.no_log("Voo " + a.reserva->numero + " iniciado (nº " + site::texto_id(id) + "). Bom voo!"));

  // Arrival is read from the worker, while the touchdown is collected by the pump, so one can be
  // visible before the other. Waiting for both keeps the check on bomba.pousos from running too
  // early.
  ASSERT_TRUE(bomba.ate(c, [&] { return chegou(*w) && !bomba.pousos.empty(); }));
  // The rate is posted as a positive number, 185; the grade text further down shows the same
  // touchdown as -185 fpm.
  EXPECT_EQ(bomba.pousos, std::vector<long long>{185});
  EXPECT_GT(bomba.estados, 200);
  {
    // The worker has not been told to stop yet, so the tracker is read under its lock. The inner
    // block releases the lock before the flight goes on.
    std::lock_guard lk(w->trava);
    EXPECT_EQ(fases(w->r), FASES_DO_VOO);
  }
  EXPECT_TRUE(fs::exists(arq)) << "saved while flying";

  // With the arrival detected, encerrar() sets the stop flag and moves to encerrando before it
  // returns. The sending itself completes during the bomba.ate below, so the request count is
  // checked after that wait.
  c.encerrar();
  EXPECT_TRUE(a.perguntas.empty()) << "arrival detected: sent without asking";
  EXPECT_TRUE(w->parar.definida());
  EXPECT_EQ(c.estado(), EstadoVoo::encerrando);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{false, false, true}));
  ASSERT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::sem_voo; }));

  const auto fins = rele->pedidos("POST", "/finalizar");
  ASSERT_EQ(fins.size(), 1u) << "the report goes once";
  EXPECT_EQ(fins[0].caminho, "/api/acars/" + site::texto_id(id) + "/finalizar");
  {
    std::lock_guard lk(w->trava);
    // The expected body is built again from the worker's tracker and the pilot's comment. This
    // works because the worker has stopped, so the tracker still holds what was sent.
    EXPECT_EQ(fins[0].corpo, w->r.pirep(a.texto_comentario));
  }
  // The box shows the observations on lines of their own, while the log carries the same message
  // on one line, with a space where the line break was.
  const std::string msg = "Voo enviado! Nota 100 — APROVADO ✔\n• Pouso a -185 fpm, sem penalidade.";
  EXPECT_EQ(a.infos, std::vector<std::string>{msg});
  EXPECT_TRUE(a.no_log("Voo enviado! Nota 100 — APROVADO ✔ • Pouso a -185 fpm, sem penalidade."));
  EXPECT_EQ(a.paginas.back(), "historico");
  EXPECT_EQ(a.conexoes, 1);
  EXPECT_EQ(a.encerrados, 1);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{true, false, false}));
  EXPECT_FALSE(c.voo());
  EXPECT_TRUE(w->terminou());
  EXPECT_FALSE(fs::exists(arq));
  EXPECT_TRUE(a.erros.empty());
  EXPECT_FALSE(site::perfil(*direto).voo_aberto) << "the site closed the flight";

  // Every event reached the site once.
  const auto detalhe = site::detalhe_voo(*direto, id);
  // Held to the end of the test because the loop below reads the tracker's events too. The sizes
  // are asserted first since the loop indexes both lists with the same i.
  std::lock_guard lk(w->trava);
  ASSERT_EQ(detalhe.eventos.size(), w->r.eventos.size());
  for (size_t i = 0; i < detalhe.eventos.size(); ++i)
    EXPECT_EQ(detalhe.eventos[i].texto, w->r.eventos[i].texto) << i;
}

TEST_F(Ciclo, EncerrarAntesDaChegadaPergunta) {
  ControleVoo& c = novo_controle();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  ASSERT_TRUE(bomba.ate(c, [&] { return bomba.estados > 0; }));
  // The question depends on this: once the arrival is detected, encerrar() sends without asking
  // and the checks below would have nothing to see.
  ASSERT_FALSE(chegou(*w));

  // One scripted no. The second encerrar() further down finds no scripted answer left and still
  // sends, so an unscripted question counts as yes in these tests.
  a.respostas = {false};
  c.encerrar();
  ASSERT_EQ(a.perguntas.size(), 1u);
  EXPECT_EQ(a.perguntas[0],
            "O Darevuze ainda não detectou a chegada (avião parado com motores cortados).\n"
            "Enviar mesmo assim?");
  EXPECT_FALSE(w->parar.definida());
  EXPECT_EQ(c.voo(), w);
  EXPECT_EQ(c.estado(), EstadoVoo::em_andamento);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{false, true, true}));
  // A margin of more than five new states shows that the loop is still running, where one or two
  // could be messages that were already queued when the question was answered.
  const int antes = bomba.estados;
  ASSERT_TRUE(bomba.ate(c, [&] { return bomba.estados > antes + 5; })) << "the flight goes on";

  // Yes sends what there is.
  c.encerrar();
  EXPECT_EQ(a.perguntas.size(), 2u);
  ASSERT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::sem_voo; }));
  EXPECT_EQ(rele->pedidos("POST", "/finalizar").size(), 1u);
  ASSERT_EQ(a.infos.size(), 1u);
  // Only the start of the message is compared, since the grade of a flight sent before its arrival
  // is not what this test is about.
  EXPECT_EQ(a.infos[0].rfind("Voo enviado! Nota ", 0), 0u) << a.infos[0];
}

TEST_F(Ciclo, TresEnviosFalhamEORelatorioSegueAssimMesmo) {
  // Every position upload fails from the start, so entries are left at the end.
  falhar_post("/posicao");
  ControleVoo& c = novo_controle();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  ASSERT_TRUE(bomba.ate(c, [&] { return chegou(*w); }));
  // Stopped first, so every upload from here on is the finishing task's.
  w->parar.definir();
  // The stop flag alone does not mean the thread has ended. Waiting for the end guarantees that
  // the worker makes no further upload that could be counted as the finishing task's.
  ASSERT_TRUE(w->esperar_fim(5));
  // Delivers the messages the worker left behind. Without this pump its last failure lines would
  // reach the log after falhas_antes is taken and be counted among the three expected from the
  // finishing task.
  bomba.passar(c);
  // The relay keeps every request since the test began, so this count marks where the finishing
  // task's uploads start in the list read later.
  const size_t envios_antes = rele->pedidos("POST", "/posicao").size();
  const int falhas_antes = a.contar_log("Falha ao enviar posição: ");
  ASSERT_GT(falhas_antes, 0);

  c.encerrar();
  ASSERT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::sem_voo; }));
  const auto envios = rele->pedidos("POST", "/posicao");
  const auto fins = rele->pedidos("POST", "/finalizar");
  ASSERT_EQ(fins.size(), 1u) << "the report goes although nothing was uploaded";
  std::vector<double> do_fim;
  for (size_t i = envios_antes; i < envios.size(); ++i) do_fim.push_back(envios[i].quando);
  // With the first attempt at time 0, the others come at 2 and 4 and the report at 6: three
  // attempts, each followed by a pause of 2. Exact comparison is possible because the pauses pass
  // on the virtual clock.
  ASSERT_EQ(do_fim.size(), 3u);
  EXPECT_DOUBLE_EQ(do_fim[1] - do_fim[0], 2.0);
  EXPECT_DOUBLE_EQ(do_fim[2] - do_fim[1], 2.0);
  EXPECT_DOUBLE_EQ(fins[0].quando - do_fim[2], 2.0) << "the pause follows the third failure too";
  EXPECT_EQ(a.contar_log("Falha ao enviar posição: ") - falhas_antes, 3);
  EXPECT_TRUE(a.no_log("Falha ao enviar posição: " + std::string(Rele::MENSAGEM_FALHA)));
  // The pilot still gets the box of a sent flight, and the resume file goes away, even though the
  // site took no position.
  EXPECT_EQ(a.infos.size(), 1u);
  EXPECT_FALSE(fs::exists(arq));
}

// A refused report must not lose the flight: the worker object, the resume file and the finish
// button all stay, so that a second encerrar() can send the same report.
TEST_F(Ciclo, FalhaDoRelatorioDevolveOBotaoEOutroToqueEnvia) {
  falhar_post("/finalizar");
  ControleVoo& c = novo_controle();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  ASSERT_TRUE(bomba.ate(c, [&] { return chegou(*w); }));

  c.encerrar();
  ASSERT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::falha_envio; }));
  // The same buttons as during the flight, although the worker has already ended. This is what
  // lets the pilot press finish again.
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{false, true, true}));
  EXPECT_EQ(a.erros, std::vector<std::string>{Rele::MENSAGEM_FALHA});
  EXPECT_TRUE(a.no_log("Erro: " + std::string(Rele::MENSAGEM_FALHA)));
  EXPECT_EQ(c.voo(), w) << "the stopped worker stays the flight";
  EXPECT_TRUE(w->terminou());
  EXPECT_TRUE(fs::exists(arq));
  EXPECT_TRUE(a.infos.empty());
  EXPECT_EQ(a.encerrados, 0);

  // Clears the failure set at the top of the test, so the same call now goes through to the site.
  rele->falhar(nullptr);
  c.encerrar();
  EXPECT_TRUE(a.perguntas.empty());
  ASSERT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::sem_voo; }));
  // The relay counts the refused report as well, so two requests here mean one failure and one
  // success.
  EXPECT_EQ(rele->pedidos("POST", "/finalizar").size(), 2u);
  ASSERT_EQ(a.infos.size(), 1u);
  EXPECT_EQ(a.infos[0].rfind("Voo enviado! Nota 100 — APROVADO ✔", 0), 0u) << a.infos[0];
  EXPECT_FALSE(fs::exists(arq));
}

TEST_F(Ciclo, CancelarTerminaNaHoraMesmoComOSiteFalhando) {
  falhar_post("/cancelar");
  ControleVoo& c = novo_controle();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  // The file has to exist first; otherwise its absence after the cancel would only show that it
  // had not been written yet.
  ASSERT_TRUE(bomba.ate(c, [&] { return fs::exists(arq); }));

  a.respostas = {false};
  c.cancelar();
  EXPECT_EQ(c.voo(), w) << "no keeps flying";
  EXPECT_FALSE(w->parar.definida());

  c.cancelar();
  EXPECT_EQ(a.perguntas.back(), "Cancelar este voo? Nada será registrado.");
  // Ended here before the site answers.
  EXPECT_FALSE(c.voo());
  // Nothing has been pumped since cancelar() returned, so the state, the buttons and the deleted
  // file are all its immediate effect and do not wait for the site's reply.
  EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{true, false, false}));
  EXPECT_EQ(a.encerrados, 1);
  EXPECT_TRUE(w->parar.definida());
  EXPECT_FALSE(fs::exists(arq));

  // The site's refusal arrives after the flight is already over here. It is shown as an error, and
  // "Voo cancelado." must stay out of the log because the site did not confirm.
  ASSERT_TRUE(bomba.ate(c, [&] { return !a.erros.empty(); }));
  EXPECT_EQ(a.erros, std::vector<std::string>{Rele::MENSAGEM_FALHA});
  EXPECT_FALSE(a.no_log("Voo cancelado."));
  const auto cancelamentos = rele->pedidos("POST", "/cancelar");
  ASSERT_EQ(cancelamentos.size(), 1u);
  EXPECT_EQ(cancelamentos[0].caminho, "/api/acars/" + site::texto_id(w->voo_id) + "/cancelar");

  // Without the failure the site closes it and the log says so.
  rele->falhar(nullptr);
  // The same control starts another flight after the failed cancel, which shows that the failure
  // left nothing behind that blocks a start.
  const auto w2 = iniciar(c, bomba);
  ASSERT_TRUE(w2);
  c.cancelar();
  ASSERT_TRUE(bomba.ate(c, [&] { return a.no_log("Voo cancelado."); }));
  EXPECT_FALSE(site::perfil(*direto).voo_aberto);
}

// Closes the window in mid-flight and resumes the flight in a second control that shares only the
// resume file, the site and the clock. It must continue from the saved counters, so that nothing
// is uploaded twice and nothing is left out.
TEST_F(Ciclo, FecharNoMeioERetomarNaProximaAbertura) {
  ControleVoo& c1 = novo_controle();
  const auto w1 = iniciar(c1, bomba);
  ASSERT_TRUE(w1);
  // Past the touchdown, before the arrival.
  ASSERT_TRUE(bomba.ate(c1, [&] { return !bomba.pousos.empty(); }));

  a.respostas = {false};
  EXPECT_FALSE(c1.fechar());
  EXPECT_FALSE(w1->parar.definida());
  EXPECT_EQ(a.perguntas.back(),
            "Há um voo em andamento. Fechar mesmo assim?\n\nO voo fica salvo: ao abrir o Darevuze "
            "de novo, ele oferece para continuar.");
  // The scripted no has been used up, so this close is answered yes. fechar() returns true after
  // the worker has stopped, which is why terminou() can be checked at once.
  EXPECT_TRUE(c1.fechar());
  EXPECT_TRUE(w1->terminou()) << "stopped within the wait";
  ASSERT_TRUE(fs::exists(arq));
  bomba.passar(c1);

  // Copies of the tracker, both upload counters and the phase at the moment of closing. They are
  // later compared with what the second worker restores from the file.
  Json salvo_rastreador;
  long long pos1 = 0, ev1 = 0;
  std::string fase;
  {
    std::lock_guard lk(w1->trava);
    salvo_rastreador = w1->r.para_dict();
    pos1 = w1->enviados_pos;
    ev1 = w1->enviados_ev;
    fase = w1->r.fase;
  }
  // If the flight had already arrived, the resumed worker would have nothing left to fly and the
  // rest of the test would prove little.
  ASSERT_FALSE(chegou(*w1));

  // The next program start: another window, same files, the site's word.
  AnfitriaoTeste a2;
  a2.cliente = a.cliente;
  a2.tabela = a.tabela;
  ControleVoo& c2 = novo_controle(a2);
  Bomba bomba2{a2, tarefas};
  // The resumed worker waits at its first pause until the test has looked.
  std::atomic<bool> segurar{true};
  // Replaces the clock's wait hook for the resumed worker. The hook runs on the worker's thread
  // while the test thread clears segurar, hence the atomic.
  rel.ao_esperar = [&](double) {
    while (segurar) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Each virtual wait still costs a millisecond of real time, which gives the test thread a
    // chance to pump while the flight advances.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  const auto aberto = site::perfil(*direto).voo_aberto;
  ASSERT_TRUE(aberto);
  // The site's open flight is passed in because the saved record is offered only when both name
  // the same flight.
  c2._verificar_voo_salvo(aberto);
  ASSERT_EQ(a2.perguntas.size(), 1u);
  EXPECT_EQ(a2.perguntas[0], "Há um voo salvo em andamento:\n\n" +
                                 c1.info_voo()["numero"].get<std::string>() + " " +
                                 c1.info_voo()["origem"].get<std::string>() + " → " +
                                 c1.info_voo()["destino"].get<std::string>() + "\nFase: " + fase +
                                 "\n\nContinuar este voo de onde parou?");
  // Set as soon as the yes comes back, with no pump in between: a resume has no start request to
  // wait for.
  const auto w2 = c2.voo();
  ASSERT_TRUE(w2);
  voos.push_back(w2);
  EXPECT_EQ(w2->voo_id, w1->voo_id);
  EXPECT_EQ(c2.info_voo(), c1.info_voo());
  {
    std::lock_guard lk(w2->trava);
    EXPECT_EQ(w2->r.para_dict(), salvo_rastreador);
    // The counters say how many positions and events the site already has. Restored lower, they
    // would send entries again; restored higher, they would skip some.
    EXPECT_EQ(w2->enviados_pos, pos1);
    EXPECT_EQ(w2->enviados_ev, ev1);
  }
  EXPECT_TRUE(a2.no_log("Voo retomado. Volte ao simulador — o Darevuze reconecta sozinho."));
  // A start line, "Voo ... iniciado", would match as well and make this 2. The one match is the
  // "Voo retomado" line.
  EXPECT_EQ(a2.contar_log("Voo "), 1) << "no second start line";
  EXPECT_EQ(a2.paginas.back(), "voo");
  EXPECT_EQ(a2.botoes_agora(), (BotoesVoo{false, true, true}));
  // Lets the worker out of its first wait. This comes after the comparisons above, since the
  // tracker changes as soon as the flight goes on.
  segurar = false;

  ASSERT_TRUE(bomba2.ate(c2, [&] { return chegou(*w2); }));
  c2.encerrar();
  ASSERT_TRUE(bomba2.ate(c2, [&] { return c2.estado() == EstadoVoo::sem_voo; }));
  EXPECT_TRUE(bomba2.pousos.empty()) << "the touchdown was before the close";
  ASSERT_EQ(a2.infos.size(), 1u);
  EXPECT_EQ(a2.infos[0].rfind("Voo enviado! Nota 100 — APROVADO ✔", 0), 0u) << a2.infos[0];

  // Nothing reached the site twice: events by the site's record, positions by
  // what the two workers sent.
  const auto detalhe = site::detalhe_voo(*direto, w2->voo_id);
  std::lock_guard lk(w2->trava);
  ASSERT_EQ(detalhe.eventos.size(), w2->r.eventos.size());
  for (size_t i = 0; i < detalhe.eventos.size(); ++i)
    EXPECT_EQ(detalhe.eventos[i].texto, w2->r.eventos[i].texto) << i;
  // One key per uploaded position, made of its time and phase, so two positions with the same time
  // but different phases stay distinct. The relay's record covers both workers.
  std::vector<std::string> tempos;
  for (const auto& p : rele->pedidos("POST", "/posicao"))
    for (const auto& pos : p.corpo["posicoes"])
      tempos.push_back(pos["t"].get<std::string>() + pos["fase"].get<std::string>());
  // Two checks together: as many uploads as the tracker has positions means none is missing, and a
  // set of the same size means none was sent twice.
  EXPECT_EQ(tempos.size(), w2->r.posicoes.size());
  EXPECT_EQ(std::set<std::string>(tempos.begin(), tempos.end()).size(), tempos.size());
}

// A worker still inside an upload when the stop wait gives up on it: the flight
// was cancelled and its resume file deleted, and the worker coming back later
// must not write the file of a flight that is over.
TEST_F(Ciclo, TrabalhadorPresoNumEnvioNaoGravaDepoisDoFim) {
  ControleVoo& c = novo_controle();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  ASSERT_TRUE(bomba.ate(c, [&] { return fs::exists(arq); }));
  // Shared between the thread that handles the upload and the test's thread. preso tells the test
  // that an upload is being held, and soltar lets it go. soltar is not reset, so later uploads
  // pass straight through.
  std::atomic<bool> preso{false}, soltar{false};
  rele->antes_de_cada([&](const std::string& m, const std::string& caminho) {
    if (m != "POST" || caminho.find("/posicao") == std::string::npos) return;
    preso = true;
    while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Cancelling before the worker is caught in the upload would let it stop normally, and the case
  // under test would not arise.
  ASSERT_TRUE(bomba.ate(c, [&] { return preso.load(); }));

  // Returns although the worker cannot finish. The flight ends for the window and the file is
  // deleted while the worker's thread is still alive.
  c.cancelar();
  EXPECT_FALSE(c.voo());
  EXPECT_FALSE(fs::exists(arq));
  EXPECT_FALSE(w->terminou()) << "still inside its upload";
  soltar = true;
  ASSERT_TRUE(w->esperar_fim(30));
  // Checked again after the thread has ended: a save on the worker's way out would have brought
  // the file back by now.
  EXPECT_FALSE(fs::exists(arq)) << "the cancelled flight's worker wrote its file again";
}

// A flight keeps the site client it started with for every call it makes, also
// when the window's client changes under it (another key signed in).
TEST_F(Ciclo, OVooUsaOClienteDoInicioAteOFim) {
  const std::string chave = a.cliente->chave();
  // Points at the same relay with another key. A call made with the wrong client would therefore
  // still be recorded, and its authorization would give it away.
  const auto outro = std::make_shared<const site::Site>(rele->url(), "chave-de-outro-piloto", 5.0);
  struct Caso {
    const char* nome;
    bool no_inicio;  // changed while the start task runs, else during the flight
    bool cancelar;   // else finish and send
  };
  // The demo pilot has two reservations: one flight each.
  for (const Caso& k : {Caso{"trocado durante o início, cancelado", true, true},
                        Caso{"trocado em voo, enviado", false, false}}) {
    SCOPED_TRACE(k.nome);
    AnfitriaoTeste anf;
    proxima_abertura(anf);
    const auto reservas = site::perfil(*direto).reservas;
    ASSERT_FALSE(reservas.empty());
    anf.reserva = reservas.front();
    Bomba b{anf, tarefas};
    ControleVoo& c = novo_controle(anf);
    c.iniciar();
    // Changed right after iniciar() returns, before any result is pumped, so the worker is created
    // when the window already holds the other client.
    if (k.no_inicio) anf.cliente = outro;
    ASSERT_TRUE(b.ate(c, [&] { return c.voo() != nullptr; }));
    const auto w = c.voo();
    voos.push_back(w);
    ASSERT_TRUE(b.ate(c, [&] { return fs::exists(arq); }));
    anf.cliente = outro;
    if (k.cancelar) {
      c.cancelar();
      // An error ends the wait too, so a cancel made with the wrong key is reported by the checks
      // below instead of by a timeout. The wait after encerrar() accepts a failed send for the
      // same reason.
      ASSERT_TRUE(b.ate(c, [&] { return anf.no_log("Voo cancelado.") || !anf.erros.empty(); }));
    } else {
      ASSERT_TRUE(b.ate(c, [&] { return chegou(*w); }));
      c.encerrar();
      ASSERT_TRUE(b.ate(c, [&] { return c.estado() != EstadoVoo::encerrando; }));
    }
    // The streamed text is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(anf.erros.empty()) << anf.erros.front();
    EXPECT_EQ(anf.contar_log("Falha ao enviar posição"), 0);
    // Selects the calls of this flight by its id. The relay's list also holds those of the earlier
    // case and calls that belong to no flight, such as the start request.
    const std::string prefixo = "/api/acars/" + site::texto_id(w->voo_id) + "/";
    int chamadas = 0;
    for (const auto& p : rele->pedidos())
      if (p.caminho.rfind(prefixo, 0) == 0) {
        ++chamadas;
        EXPECT_EQ(p.autorizacao, "Bearer " + chave) << p.caminho;
      }
    // Without this, the loop would pass even if it had matched no call at all.
    EXPECT_GE(chamadas, 2);
  }
}

// Declining the resume is not a decision to drop the flight: the file stays, the buttons are not
// touched, and the same question comes back at the next check.
TEST_F(Ciclo, RespostaNaoGuardaOArquivoEPerguntaDeNovo) {
  const auto aberto = voo_interrompido();

  AnfitriaoTeste a2;
  proxima_abertura(a2);
  ControleVoo& c2 = novo_controle(a2);
  a2.respostas = {false};
  c2._verificar_voo_salvo(aberto);
  EXPECT_EQ(a2.perguntas.size(), 1u);
  EXPECT_FALSE(c2.voo());
  EXPECT_TRUE(fs::exists(arq));
  EXPECT_TRUE(a2.estados_botoes.empty()) << "nothing changed";

  // The next connect asks again.
  a2.respostas = {false};
  c2._verificar_voo_salvo(aberto);
  EXPECT_EQ(a2.perguntas.size(), 2u);
  EXPECT_TRUE(fs::exists(arq));
}

// The damaged copies of the resume file beside it, oldest first.
std::vector<fs::path> copias_danificadas(const fs::path& pasta) {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(pasta))
    if (e.path().filename().string().rfind("voo_em_andamento.danificado-", 0) == 0)
      v.push_back(e.path());
  // directory_iterator gives no particular order. The names end in date and time, so sorting them
  // as text also sorts them by age.
  std::sort(v.begin(), v.end());
  return v;
}

// Each record the check deletes without asking, sets aside as damaged, and the
// two it offers.
TEST(VerificarVooSalvo, ApagaSemPerguntarOuOferece) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "voo_em_andamento.json";
  const std::string url = "http://127.0.0.1:9";
  // Builds a valid record and applies changes to its top-level keys: a null removes the key, any
  // other value replaces it whole. For example, {"rastreador": {"fase": 7}} leaves a tracker with
  // that one field, and {"url": null} leaves a record without a url.
  auto registro = [&](Json extra) {
    Json r = {
        {"versao", "2.1"},
        {"url", url},
        {"info", {{"voo_id", 57}, {"numero", "ZAV1204"}, {"origem", "SBGR"}, {"destino", "SBRJ"}}},
        {"rastreador", {{"fase", "Cruzeiro"}}},
        {"enviados_pos", 3},
        {"enviados_ev", 4},
        {"salvo_em", 1.0}};
    for (auto& [k, v] : extra.items()) {
      if (v.is_null())
        r.erase(k);
      else
        r[k] = v;
    }
    return r.dump();
  };
  // A case ends in one of three ways: danificado moves the file aside and tells the pilot,
  // pergunta offers the flight and keeps the file after the no, and with both false the file is
  // deleted without a word.
  struct Caso {
    const char* nome;
    std::optional<std::string> conteudo;
    std::optional<site::VooAberto> aberto;
    bool pergunta;
    bool danificado = false;  // kept aside and said, never deleted
  };
  const site::VooAberto aberto57{57};
  // Damage is tested with the matching flight open, so a wrong id cannot be the cause. Some near
  // pairs end differently: an info that is a text is damage, while a missing info or url is
  // deleted quietly. The id "57" as text does not match the number 57.
  std::vector<Caso> casos = {
      {"não é JSON", "{\"url\": \"http://127.0.0.1:9\", ", aberto57, false, true},
      {"vazio", "", aberto57, false, true},
      {"bytes NUL depois de uma queda", std::string(300, '\0'), aberto57, false, true},
      {"cortado no meio", registro({}).substr(0, 60), aberto57, false, true},
      {"não é objeto", "[1, 2, 3]", aberto57, false, true},
      {"sem rastreador", registro({{"rastreador", nullptr}}), aberto57, false, true},
      {"sem enviados_pos", registro({{"enviados_pos", nullptr}}), aberto57, false, true},
      {"sem enviados_ev", registro({{"enviados_ev", nullptr}}), aberto57, false, true},
      {"fase de outro tipo", registro({{"rastreador", {{"fase", 7}}}}), aberto57, false, true},
      {"fase desconhecida", registro({{"rastreador", {{"fase", "Lua"}}}}), aberto57, false, true},
      {"posições que não são lista", registro({{"rastreador", {{"posicoes", "x"}}}}), aberto57,
       false, true},
      {"enviados_pos como texto", registro({{"enviados_pos", "3"}}), aberto57, false, true},
      {"enviados_ev negativo", registro({{"enviados_ev", -1}}), aberto57, false, true},
      {"info que não é objeto", registro({{"info", "x"}}), aberto57, false, true},
      {"outro site", registro({{"url", "https://outro.exemplo"}}), aberto57, false},
      {"sem url", registro({{"url", nullptr}}), aberto57, false},
      {"nenhum voo aberto", registro({}), std::nullopt, false},
      {"outro id aberto", registro({}), site::VooAberto{58}, false},
      {"id como texto", registro({}), site::VooAberto{"57"}, false},
      {"sem info", registro({{"info", nullptr}}), aberto57, false},
      {"o mesmo voo", registro({}), aberto57, true},
  };
  // A record saved under one of the site's former addresses still counts as this site's, so the
  // flight is offered even though the address differs from the client's.
  for (const auto& f : site::SITES_ANTIGOS())
    casos.push_back(
        {"endereço antigo", registro({{"url", "https://razurad-virtual." + f}}), aberto57, true});

  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    {
      // Binary mode keeps the NUL bytes and line ends exactly as given, and the inner block closes
      // the stream so that the whole content is on disk before the check reads it.
      std::ofstream o(arq, std::ios::binary);
      o << *c.conteudo;
    }
    AnfitriaoTeste a;
    // The trailing slash is deliberate: the records hold the address without it, and the case of
    // the same flight must still be recognised.
    a.cliente = std::make_shared<const site::Site>(url + "/", "k");
    a.respostas = {false};
    Tarefas tarefas;
    OpcoesControle o;
    o.teste = true;
    o.arq_voo = arq;
    ControleVoo controle(a, tarefas, o);
    // Clears the copies left by the previous case, so the count below belongs to this one.
    for (const auto& p : copias_danificadas(pasta.caminho())) fs::remove(p);
    controle._verificar_voo_salvo(c.aberto);
    EXPECT_FALSE(controle.voo());
    EXPECT_EQ(a.perguntas.size(), c.pergunta ? 1u : 0u);
    EXPECT_EQ(fs::exists(arq), c.pergunta) << "asked and declined keeps the file";
    const auto copias = copias_danificadas(pasta.caminho());
    ASSERT_EQ(copias.size(), c.danificado ? 1u : 0u);
    if (c.danificado) {
      std::ifstream f(copias[0], std::ios::binary);
      // The empty braces stand for the end-of-stream iterator, so the whole file is read, NUL
      // bytes included, and compared with what was written.
      const std::string copia((std::istreambuf_iterator<char>(f)), {});
      EXPECT_EQ(copia, *c.conteudo) << "the evidence kept as it was";
      ASSERT_EQ(a.infos.size(), 1u);
      EXPECT_NE(a.infos[0].find("não conseguiu ler"), std::string::npos) << a.infos[0];
      EXPECT_NE(a.infos[0].find(copias[0].string()), std::string::npos) << a.infos[0];
      EXPECT_EQ(a.contar_log("O voo salvo estava danificado"), 1);
    } else {
      EXPECT_TRUE(a.infos.empty());
    }
    if (c.pergunta) {
      EXPECT_EQ(a.perguntas[0],
                "Há um voo salvo em andamento:\n\nZAV1204 SBGR → SBRJ\nFase: Cruzeiro\n\nContinuar "
                "este voo de onde parou?");
    }
  }

  // No file: nothing at all.
  fs::remove(arq);
  AnfitriaoTeste a;
  a.cliente = std::make_shared<const site::Site>(url, "k");
  Tarefas tarefas;
  OpcoesControle o;
  o.arq_voo = arq;
  ControleVoo controle(a, tarefas, o);
  // The site reports an open flight, yet with no file there is nothing to offer, and the check
  // leaves no question and no log line.
  controle._verificar_voo_salvo(aberto57);
  EXPECT_TRUE(a.perguntas.empty());
  EXPECT_TRUE(a.logs.empty());
}

// Damaged resume files, one per crash: the newest three copies stay, named by
// the time they were found.
TEST(VerificarVooSalvo, GuardaAsTresCopiasDanificadasMaisNovas) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "voo_em_andamento.json";
  RelogioVirtual rel;
  AnfitriaoTeste a;
  a.cliente = std::make_shared<const site::Site>("http://127.0.0.1:9", "k");
  Tarefas tarefas;
  OpcoesControle o;
  o.arq_voo = arq;
  o.relogio = &rel;
  ControleVoo controle(a, tarefas, o);
  // The clock starts at 12:00, so rounds 0 and 1 are found at 12:00, round 2 at 13:00, round 3 at
  // 14:00 and round 4 at 15:00. The two from 12:00 are the oldest and must be gone, which leaves
  // "lixo 2" to "lixo 4".
  for (int i = 0; i < 5; ++i) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the check runs.
    std::ofstream(arq, std::ios::binary) << "lixo " << i;
    controle._verificar_voo_salvo(site::VooAberto{57});
    rel.avancar(i == 0 ? 0 : 3600);  // the first two found in the same second
  }
  const auto copias = copias_danificadas(pasta.caminho());
  std::vector<std::string> nomes, conteudos;
  for (const auto& c : copias) {
    nomes.push_back(c.filename().string());
    std::ifstream f(c, std::ios::binary);
    conteudos.emplace_back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(nomes, (std::vector<std::string>{"voo_em_andamento.danificado-20250101-130000.json",
                                             "voo_em_andamento.danificado-20250101-140000.json",
                                             "voo_em_andamento.danificado-20250101-150000.json"}));
  EXPECT_EQ(conteudos, (std::vector<std::string>{"lixo 2", "lixo 3", "lixo 4"}));
  // The pilot is told once per damaged file, including the two whose copies are no longer kept.
  EXPECT_EQ(a.infos.size(), 5u);
  EXPECT_TRUE(a.perguntas.empty());
}

// A resume file the disk will not give back is kept, said, and asked about
// again at the next connect; a damaged one that cannot be moved aside stays.
TEST(VerificarVooSalvo, IlegivelFicaEPerguntaDepois) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "voo_em_andamento.json";
  // A valid record for the flight the site reports open, so the failing read is the one thing that
  // keeps it from being offered.
  const std::string registro = Json{
      {"versao", "2.1"},
      {"url", "http://127.0.0.1:9"},
      {"info", {{"voo_id", 57}, {"numero", "ZAV1204"}, {"origem", "SBGR"}, {"destino", "SBRJ"}}},
      {"rastreador", {{"fase", "Cruzeiro"}}},
      {"enviados_pos", 0},
      {"enviados_ev", 0}}.dump();
  std::ofstream(arq, std::ios::binary) << registro;
  AnfitriaoTeste a;
  a.cliente = std::make_shared<const site::Site>("http://127.0.0.1:9", "k");
  a.respostas = {false};
  Tarefas tarefas;
  OpcoesControle o;
  o.arq_voo = arq;
  ControleVoo controle(a, tarefas, o);
  {
    darevuze::teste::DiscoFalho disco;
    // Reading fails for both checks in this block. The failure ends with disco's scope, and the
    // next check outside it can read the file.
    disco.falhar(OperacaoDisco::ler, EACCES, 1, true);
    controle._verificar_voo_salvo(site::VooAberto{57});
    controle._verificar_voo_salvo(site::VooAberto{57});
  }
  EXPECT_TRUE(a.perguntas.empty());
  EXPECT_TRUE(fs::exists(arq));
  EXPECT_TRUE(copias_danificadas(pasta.caminho()).empty());
  ASSERT_EQ(a.erros.size(), 1u) << "one box, not one per connect";
  EXPECT_NE(a.erros[0].find("Não consegui ler o voo salvo ("), std::string::npos) << a.erros[0];
  EXPECT_NE(a.erros[0].find("sem permissão"), std::string::npos) << a.erros[0];
  // The log gets a line for each failed check, while the box above was shown for the first one
  // only.
  EXPECT_EQ(a.contar_log("Não consegui ler o voo salvo"), 2);
  // The disk reads again: the flight is offered.
  controle._verificar_voo_salvo(site::VooAberto{57});
  EXPECT_EQ(a.perguntas.size(), 1u);
  EXPECT_TRUE(fs::exists(arq));

  // Damaged, and the move aside refused: nothing deleted, the pilot told.
  std::ofstream(arq, std::ios::binary) << "lixo";
  {
    darevuze::teste::DiscoFalho disco;
    // This time the read works and the content is found damaged, but the rename that would set it
    // aside is refused. The file must then stay where it is with its content unchanged.
    disco.falhar(OperacaoDisco::renomear, EIO, 1, true);
    controle._verificar_voo_salvo(site::VooAberto{57});
  }
  std::ifstream f(arq, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), "lixo");
  ASSERT_EQ(a.erros.size(), 2u);
  EXPECT_NE(a.erros[1].find("não consegui guardá-lo à parte (erro de leitura/gravação do disco"),
            std::string::npos)
      << a.erros[1];
}

// botoes() is a plain mapping from state to buttons. A state where a flight can be finished has
// the second button on, and that includes falha_envio, so that the report can be sent again.
TEST(BotoesDoVoo, UmEstadoPorLinhaDaTabela) {
  struct Caso {
    EstadoVoo estado;
    BotoesVoo botoes;
  };
  const std::vector<Caso> casos = {
      {EstadoVoo::sem_voo, {true, false, false}},     {EstadoVoo::iniciando, {false, false, false}},
      {EstadoVoo::em_andamento, {false, true, true}}, {EstadoVoo::encerrando, {false, false, true}},
      {EstadoVoo::falha_envio, {false, true, true}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.estado));
    EXPECT_EQ(botoes(c.estado), c.botoes);
  }
}

// The grade is Json because the site may answer with a whole number, a fraction or a text: 95
// appears as 95, 62.5 keeps its decimal, and "A+" is shown without quotes. Each observation
// follows on its own bulleted line, in the order received.
TEST(MensagemDeEnvio, SituacaoEObservacoes) {
  struct Caso {
    const char* status;
    Json nota;
    std::vector<std::string> obs;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {"aprovado", 95, {}, "Voo enviado! Nota 95 — APROVADO ✔"},
      {"pendente", 62.5, {}, "Voo enviado! Nota 62.5 — em análise pela administração"},
      {"reprovado",
       30,
       {"Pouso duro (-25)", "Luzes (-5)"},
       "Voo enviado! Nota 30 — reprovado\n• Pouso duro (-25)\n• Luzes (-5)"},
      {"aprovado", "A+", {}, "Voo enviado! Nota A+ — APROVADO ✔"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.esperado);
    site::RespostaFim r;
    r.status = c.status;
    r.nota = c.nota;
    r.observacoes = c.obs;
    EXPECT_EQ(mensagem_envio(r), c.esperado);
  }
}

// Start refused or impossible: what the pilot sees and the start button.
TEST_F(Ciclo, InicioSemReservaSemSiteOuComFalha) {
  ControleVoo& c = novo_controle();
  a.reserva.reset();
  c.iniciar();
  EXPECT_EQ(a.infos,
            std::vector<std::string>{"Escolha uma reserva. Para reservar, use Reservar no menu."});
  EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);

  // An airport the table lacks (test mode builds the test flight from positions).
  a.reserva = site::perfil(*direto).reservas.front();
  // The table must not be empty here, since an empty one is fetched from the site. One unrelated
  // airport makes the lookup of the origin fail instead.
  a.tabela = {{"XXXX", {0, 0}}};
  c.iniciar();
  // The missing airport is found out by the start task, so the error arrives while pumping and the
  // state then goes back to sem_voo.
  ASSERT_TRUE(bomba.ate(c, [&] { return !a.erros.empty(); }));
  EXPECT_EQ(a.erros[0], "O aeroporto \"" + a.reserva->origem +
                            "\" não está na lista de aeroportos do site; o voo de teste precisa da "
                            "posição dele.");
  EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);
  EXPECT_EQ(a.botoes_agora(), (BotoesVoo{true, false, false}));
  EXPECT_FALSE(c.voo());

  // An empty table is fetched from the site by the start task.
  a.tabela.clear();
  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  // One request in the whole test: the earlier attempt had a table, though an incomplete one, and
  // did not fetch it.
  EXPECT_EQ(rele->pedidos("GET", "/api/aeroportos").size(), 1u);

  // Pressed again during the flight: the flight page, nothing else.
  const size_t inicios = rele->pedidos("POST", "/api/acars/iniciar").size();
  a.paginas.clear();
  c.iniciar();
  EXPECT_EQ(a.paginas, std::vector<std::string>{"voo"});
  // Gives a start that was wrongly queued the chance to reach the relay before the requests are
  // counted again.
  bomba.passar(c);
  EXPECT_EQ(rele->pedidos("POST", "/api/acars/iniciar").size(), inicios);

  // Signed out: nothing.
  a.cliente.reset();
  // Ends the flight at the control first. With a flight still in place, iniciar() would show the
  // flight page, and the case without a client would not be reached.
  c._fim_voo();
  a.paginas.clear();
  c.iniciar();
  EXPECT_TRUE(a.paginas.empty());
  EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);
}

// Outside test mode the pilot confirms at the gate and the simulator flies.
TEST_F(Ciclo, ForaDoModoTestePerguntaEUsaOSimulador) {
  OpcoesControle o;
  o.teste = false;
  o.falhas = true;  // ignored without test mode
  o.relogio = &rel;
  o.arq_voo = arq;
  std::atomic<int> construidas{0};
  // The source handed out is a test flight, but the control knows it only as its simulator.
  // Counting the calls shows that one start builds one source.
  o.simulador = [&construidas]() -> std::unique_ptr<fontes::Fonte> {
    ++construidas;
    return std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5},
                                                fontes::Coord{-22.8, -43.2});
  };
  controles.push_back(std::make_unique<ControleVoo>(a, tarefas, o));
  ControleVoo& c = *controles.back();

  a.respostas = {false};
  c.iniciar();
  ASSERT_EQ(a.perguntas.size(), 1u);
  EXPECT_EQ(a.perguntas[0],
            "Iniciar " + a.reserva->numero + " " + a.reserva->origem + " → " + a.reserva->destino +
                " com o " + a.reserva->matricula +
                "?\n\nEsteja no portão de origem, com o avião parado, antes de tirar o "
                "calço.");
  EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);
  // Pumped before looking at the relay, so that a start launched in spite of the no would show up.
  bomba.passar(c);
  EXPECT_TRUE(rele->pedidos("POST", "/api/acars/iniciar").empty());

  const auto w = iniciar(c, bomba);
  ASSERT_TRUE(w);
  EXPECT_EQ(construidas.load(), 1);
  const auto inicio = rele->pedidos("POST", "/api/acars/iniciar");
  ASSERT_EQ(inicio.size(), 1u);
  // The name sent to the site follows the mode, not the kind of source: it is MSFS here although a
  // FonteTeste flies, and TESTE in test mode.
  EXPECT_EQ(inicio[0].corpo["sim"], "MSFS");
}

// A box runs the event loop: the report's grade can arrive while the pilot reads
// "Cancelar este voo?" or the close question. The flight it asked about is gone
// when "Sim" comes back, and neither answer may act on it.
TEST_F(Ciclo, CancelarOuFecharEnquantoONotaChega) {
  for (const bool fechar : {false, true}) {
    SCOPED_TRACE(fechar ? "fechar" : "cancelar");
    AnfitriaoTeste anf;
    proxima_abertura(anf);
    // A reservation of its own each time: the first one is flown after the first pass.
    const auto reservas = site::perfil(*direto).reservas;
    ASSERT_FALSE(reservas.empty());
    anf.reserva = reservas.front();
    Bomba b{anf, tarefas};
    ControleVoo& c = novo_controle(anf);
    const auto w = iniciar(c, b);
    ASSERT_TRUE(w);
    ASSERT_TRUE(b.ate(c, [&] { return chegou(*w); }));
    c.encerrar();
    ASSERT_EQ(c.estado(), EstadoVoo::encerrando);
    // The relay's list spans both passes of the loop, so the later check compares with this count
    // instead of expecting zero.
    const auto cancelamentos = rele->pedidos("POST", "/cancelar").size();

    // Runs while the box is open and pumps until the flight is gone, so the grade is handled
    // inside the question and the yes comes back too late.
    anf.enquanto_pergunta = [&] { EXPECT_TRUE(b.ate(c, [&] { return !c.voo(); })); };
    anf.respostas = {true};
    if (fechar) {
      EXPECT_TRUE(c.fechar()) << "the flight ended: the window just closes";
      EXPECT_EQ(anf.perguntas.back().rfind("Há um voo em andamento. Fechar mesmo assim?", 0), 0u);
    } else {
      c.cancelar();
      EXPECT_EQ(anf.perguntas.back(), "Cancelar este voo? Nada será registrado.");
    }
    EXPECT_EQ(anf.padroes, std::vector<bool>{false}) << "Enter keeps the flight";
    EXPECT_FALSE(c.voo());
    EXPECT_EQ(c.estado(), EstadoVoo::sem_voo);
    ASSERT_EQ(anf.infos.size(), 1u);
    EXPECT_EQ(anf.infos[0].rfind("Voo enviado! Nota ", 0), 0u) << anf.infos[0];
    EXPECT_EQ(anf.encerrados, 1) << "ended once, by the grade";
    // A cancel request queued by mistake would go out during this pump, before the relay is
    // counted.
    b.passar(c);
    EXPECT_EQ(rele->pedidos("POST", "/cancelar").size(), cancelamentos) << "nothing to cancel";
    EXPECT_FALSE(anf.no_log("Voo cancelado."));
  }
}

// The start question is open when the profile comes back with an interrupted
// flight, and the pilot takes the resume: the start confirmed afterwards must
// leave that worker alone instead of adding a second one.
TEST_F(Ciclo, RetomadaDuranteAPerguntaDeInicioNaoAbreSegundoTrabalhador) {
  const auto aberto = voo_interrompido();
  ASSERT_TRUE(aberto);

  // The next run, flying the simulator: the start asks first.
  AnfitriaoTeste a2;
  proxima_abertura(a2);
  a2.reserva = a.reserva;
  OpcoesControle o;
  o.relogio = &rel;
  o.arq_voo = arq;
  o.simulador = []() -> std::unique_ptr<fontes::Fonte> {
    return std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5},
                                                fontes::Coord{-22.8, -43.2});
  };
  controles.push_back(std::make_unique<ControleVoo>(a2, tarefas, o));
  ControleVoo& c2 = *controles.back();
  // Runs inside the first question and asks the second one there. It does not run again for that
  // nested question, which is why exactly two are recorded.
  a2.enquanto_pergunta = [&] { c2._verificar_voo_salvo(aberto); };
  a2.respostas = {true, true};  // the resume (asked inside), then the start
  c2.iniciar();

  // Questions are listed in the order they opened: the start comes first although its answer comes
  // back last.
  ASSERT_EQ(a2.perguntas.size(), 2u);
  EXPECT_EQ(a2.perguntas[0].rfind("Iniciar ", 0), 0u) << a2.perguntas[0];
  EXPECT_EQ(a2.perguntas[1].rfind("Há um voo salvo em andamento:", 0), 0u) << a2.perguntas[1];
  EXPECT_EQ(a2.padroes, (std::vector<bool>{true, true})) << "Enter starts, Enter resumes";
  const auto w = c2.voo();
  ASSERT_TRUE(w);
  voos.push_back(w);
  EXPECT_EQ(w->voo_id, aberto->id);
  EXPECT_EQ(c2.estado(), EstadoVoo::em_andamento) << "no start task on its way";
  EXPECT_EQ(a2.botoes_agora(), (BotoesVoo{false, true, true}));
  EXPECT_EQ(a2.paginas.back(), "voo");

  // Nor can a start that comes back late replace the worker.
  EXPECT_THROW(c2._comecou(Json{{"voo_id", 999}, {"numero", "ZAV9"}},
                           std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4, -46.5},
                                                                fontes::Coord{-22.8, -43.2})),
               std::runtime_error);
  EXPECT_EQ(c2.voo(), w);
  EXPECT_EQ(c2.estado(), EstadoVoo::em_andamento);
  EXPECT_EQ(a2.iniciados.size(), 1u);
}

// The resume question is open when the pilot's other start goes through (a
// second connect asks again inside it): the first yes then finds a flight.
TEST_F(Ciclo, DuasPerguntasDeRetomadaUmSoTrabalhador) {
  const auto aberto = voo_interrompido();

  AnfitriaoTeste a2;
  proxima_abertura(a2);
  ControleVoo& c2 = novo_controle(a2);
  a2.enquanto_pergunta = [&] { c2._verificar_voo_salvo(aberto); };
  a2.respostas = {true, true};
  // The outer question opens, the hook asks the same thing again, and the inner yes resumes the
  // flight. When the outer yes returns, the check must notice that flight and leave it alone.
  c2._verificar_voo_salvo(aberto);
  EXPECT_EQ(a2.perguntas.size(), 2u);
  ASSERT_TRUE(c2.voo());
  voos.push_back(c2.voo());
  EXPECT_EQ(a2.iniciados.size(), 1u) << "one worker";
  EXPECT_EQ(a2.contar_log("Voo retomado."), 1);
}

}  // namespace
}  // namespace darevuze::voo::teste
