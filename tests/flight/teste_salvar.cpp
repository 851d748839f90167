// The resume file: its record, its cadence, failures, and a flight resumed from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/disco.h"
#include "base/falha_disco.h"
#include "laco.h"
#include "site/enderecos.h"
#include "tests/comum/disco_falho.h"

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;

// Runs the flight worker over scripted simulator samples on a virtual clock and checks what ends
// up in the resume file. Most tests follow one path: criar() builds the worker from a script, and
// optionally from an earlier record, voar() runs it until the script is spent, and then the file,
// the log messages and the site's requests are compared with the tracker still held in voo. Hooks
// such as ao_salvar and gravar must be set between those two calls. The scripts open with five
// samples that pass before tracking starts, so sample k of the tracked part is taken at INICIO + 5
// + k.
const std::string FALHA_SALVAR = "Não consegui salvar o voo no disco: ";

// Thirteen tracked samples are k = 0 to 12, enough for one periodic save after the first and too
// few for another at k = 20.
TEST_F(LacoVoo, RegistroNumaLinhaASCIIComAsChavesEmOrdem) {
  criar(vezes(5, S()) + vezes(13, S()));
  std::vector<double> salvos_em;
  voo->ao_salvar = [&](const Json& reg) { salvos_em.push_back(reg["salvo_em"].get<double>()); };
  voar();

  // Every 10 s while tracking (k = 0 and 10), then once at the end.
  const double t0 = INICIO + 5;
  // The last stamp can equal the clock after voar() only because no virtual time passes between
  // the final save and the return.
  EXPECT_EQ(salvos_em, (std::vector<double>{t0, t0 + 10, rel.agora()}));

  const std::string bruto = ler_arquivo(arq);
  EXPECT_EQ(bruto.find('\n'), std::string::npos);
  // The cast is needed where char is signed: a UTF-8 byte such as 0xC3 would be negative, hence
  // below 0x80, and would pass unnoticed.
  EXPECT_TRUE(std::all_of(bruto.begin(), bruto.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(bruto.find(R"("S\u00e3o Paulo")"), std::string::npos);
  EXPECT_TRUE(temporarios(arq).empty());

  const Json reg = Json::parse(bruto);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : reg.items()) chaves.push_back(k);
  // The expected order is not alphabetical, so this comparison also relies on Json keeping keys in
  // the order they were read.
  EXPECT_EQ(chaves, (std::vector<std::string>{"versao", "url", "info", "rastreador", "enviados_pos",
                                              "enviados_ev", "salvo_em"}));
  EXPECT_EQ(reg["versao"], "2.1");
  EXPECT_EQ(reg["url"], site.url());
  EXPECT_EQ(reg["info"], info_exemplo());
  EXPECT_DOUBLE_EQ(reg["salvo_em"].get<double>(), rel.agora());
  std::lock_guard lk(voo->trava);
  EXPECT_EQ(reg["rastreador"], voo->r.para_dict());
  EXPECT_EQ(reg["enviados_pos"], voo->enviados_pos);
  EXPECT_EQ(reg["enviados_ev"], voo->enviados_ev);
}

// A failed save must cost a log line and nothing more: the loop goes on, waits for the next
// ten-second slot and leaves the previous file alone. Retrying at each of the 26 samples would log
// far more than four failures.
TEST_F(LacoVoo, FalhaAoSalvarLogaTentaEm10sEPreservaOAnterior) {
  // The braces around the stream below close it at once, so the old content is on disk before the
  // worker is built.
  const std::string antigo = R"({"versao":"2.1","rastreador":{}})";
  { std::ofstream(arq, std::ios::binary) << antigo; }
  criar(vezes(5, S()) + vezes(26, S()));
  voo->gravar = [](const fs::path& p, std::string_view) {
    throw std::runtime_error("não consegui criar " + p.string() + " (disco cheio)");
  };
  const auto ms = voar();

  int falhas = 0;
  // rfind with position 0 matches only at the start of the line, and the resulting bool adds 0 or
  // 1.
  for (const auto& l : logs(ms)) falhas += l.rfind(FALHA_SALVAR, 0) == 0;
  EXPECT_EQ(falhas, 4);  // k = 0, 10, 20 and the final save
  EXPECT_EQ(ler_arquivo(arq), antigo);
}

// A disk whose writes block (a 15 s fsync, a stalled network drive) never holds
// up the readings: the worker goes on a reading a second while the writer
// waits, and the latest record is what reaches the file once the disk answers.
TEST_F(LacoVoo, DiscoLentoNaoAtrasaAsLeituras) {
  constexpr int RASTREADAS = 40;
  criar(vezes(5, S()) + vezes(RASTREADAS, S()));
  esperar_gravacao = false;
  std::mutex m;
  std::condition_variable cv;
  bool soltar = false;
  int gravacoes = 0;
  voo->gravar = [&](const fs::path& p, std::string_view texto) {
    {
      std::unique_lock lk(m);
      const int n = ++gravacoes;
      cv.notify_all();
      // The first write stays on the disk until the whole flight was read (a
      // worker that waits for it is let go after a while, to fail, not hang).
      if (n == 1) cv.wait_for(lk, std::chrono::seconds(30), [&] { return soltar; });
    }
    gravar_atomico(p, texto);
  };
  double t_no_fim = -1;
  int gravacoes_no_fim = -1;
  a_cada_espera = [&](size_t) {
    double t = 0;
    {
      std::lock_guard lk(voo->trava);
      t = voo->r.t;
    }
    if (!fonte->acabou()) {
      // The first save handed over, its write is on the disk before the flight
      // goes on: the writer's thread may not have been scheduled yet.
      if (t > 0) {
        std::unique_lock lk(m);
        cv.wait_for(lk, std::chrono::seconds(10), [&] { return gravacoes >= 1; });
      }
      return;
    }
    t_no_fim = t;
    std::lock_guard lk(m);
    gravacoes_no_fim = gravacoes;
    soltar = true;
    cv.notify_all();
  };
  const auto ms = voar();

  EXPECT_EQ(t_no_fim, RASTREADAS) << "every reading was tracked while the disk held the first save";
  EXPECT_EQ(gravacoes_no_fim, 1);
  EXPECT_EQ(contar_tipo(ms, "estado"), RASTREADAS);
  // One second after every reading: no cycle waited on the disk.
  for (size_t i = 0; i < esperas.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(esperas[i], 1.0);
  }
  // The blocked save, then the latest record waiting; those in between gave way.
  EXPECT_GE(gravacoes, 2);
  EXPECT_LE(gravacoes, 3);
  std::lock_guard lk(voo->trava);
  EXPECT_EQ(registro_salvo()["rastreador"], voo->r.para_dict());
  for (const auto& l : logs(ms)) EXPECT_EQ(l.rfind(FALHA_SALVAR, 0), std::string::npos) << l;
}

// The window hears when the flight stops being saved and when it is saved again,
// once each, with the reason in Portuguese.
TEST_F(LacoVoo, DiscoCheioAvisaAJanelaEDepoisQueVoltou) {
  criar(vezes(5, S()) + vezes(26, S()));
  darevuze::teste::DiscoFalho disco(arq.filename().string());
  disco.falhar(OperacaoDisco::escrever, ENOSPC, 1);
  disco.falhar(OperacaoDisco::escrever, ENOSPC, 2);
  const auto ms = voar();

  std::vector<Json> avisos;
  for (const auto& m : ms)
    if (m.tipo == "disco") avisos.push_back(m.carga);
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[0]["ok"], false);
  EXPECT_EQ(avisos[0]["motivo"].get<std::string>().rfind("disco cheio (", 0), 0u) << avisos[0];
  EXPECT_EQ(avisos[1], (Json{{"ok", true}}));
  int falhas = 0;
  for (const auto& l : logs(ms)) falhas += l.rfind(FALHA_SALVAR + "não consegui gravar ", 0) == 0;
  EXPECT_EQ(falhas, 2);
  std::lock_guard lk(voo->trava);
  EXPECT_EQ(registro_salvo()["rastreador"], voo->r.para_dict());
  EXPECT_TRUE(temporarios(arq).empty());
}

TEST_F(LacoVoo, SalvarCriaAPastaQueFalta) {
  // The path has to change before criar(), which hands it to the worker.
  arq = pasta.caminho() / "novo" / "Darevuze" / "voo_em_andamento.json";
  criar(vezes(6, S()));
  const auto ms = voar();
  // A failed save is reported in the log and does not leave voar() as an exception, so the log has
  // to be searched as well as the file.
  for (const auto& l : logs(ms)) EXPECT_EQ(l.rfind(FALHA_SALVAR, 0), std::string::npos) << l;
  ASSERT_TRUE(fs::exists(arq));
  EXPECT_NO_THROW(Json::parse(ler_arquivo(arq)));
}

TEST_F(LacoVoo, RetomadoContinuaComOMesmoRastreadorEContadores) {
  // First worker: uploads at k = 0 (accepted) and k = 30 (refused), slew at k = 5.
  std::vector<Passo> rastreadas;
  // With positions 30 s apart, these 35 samples record two of them, at k = 0 and 30. The events
  // are also two: the start of tracking and the slew at k = 5.
  for (int k = 0; k <= 34; ++k) {
    rastreio::Amostra a = parado(k);
    a.slew = k == 5;
    rastreadas.push_back(S(a));
  }
  criar(vezes(5, S()) + rastreadas);
  // n counts requests from zero, so only the first upload is accepted. It carries one position and
  // one event, which leaves both counters at 1 with lists of 2; the retry, ten seconds after the
  // refusal at k = 30, would fall at k = 40, past the script.
  site.definir_falha([](size_t n) { return n >= 1; });
  voar();
  const Json reg = registro_salvo();
  ASSERT_EQ(reg["enviados_pos"], 1);
  ASSERT_EQ(reg["enviados_ev"], 1);
  ASSERT_EQ(reg["rastreador"]["posicoes"].size(), 2u);
  ASSERT_EQ(reg["rastreador"]["eventos"].size(), 2u);

  // Second worker from the record, on a new source.
  site.definir_falha(nullptr);
  // The site keeps the first worker's requests, so the second one's are counted from here.
  const size_t pedidos_antes = site.pedidos().size();
  fila = std::make_shared<FilaMensagens>();
  // Ten minutes pass between the two workers. The tracker's own time must not include them, which
  // the check on r.t confirms.
  rel.avancar(600);
  criar(vezes(5, S()) + std::vector{S(parado(40))}, {}, reg);
  {
    // The inner block releases the lock before voar(), whose loop has to take it.
    std::lock_guard lk(voo->trava);
    EXPECT_EQ(voo->r.para_dict(), reg["rastreador"]);
    EXPECT_EQ(voo->enviados_pos, 1);
    EXPECT_EQ(voo->enviados_ev, 1);
  }
  voar();

  // Its first upload sends what the record counted as unsent.
  const auto ps = site.pedidos();
  ASSERT_EQ(ps.size(), pedidos_antes + 1);
  // A counter is also the index of the first unsent item, so index 1 is what the refused upload
  // left behind. The single new sample adds no position, as the next one is not due until t = 60.
  EXPECT_EQ(ps.back().corpo["posicoes"], Json::array({reg["rastreador"]["posicoes"][1]}));
  EXPECT_EQ(ps.back().corpo["eventos"], Json::array({reg["rastreador"]["eventos"][1]}));
  std::lock_guard lk(voo->trava);
  // One tracked sample moves the tracker by one second, here from 35 to 36, whatever the clock did
  // meanwhile.
  EXPECT_DOUBLE_EQ(voo->r.t, reg["rastreador"]["t"].get<double>() + 1);
  EXPECT_EQ(voo->r.eventos.size(), 2u);  // no second start-of-tracking event
  EXPECT_EQ(voo->enviados_pos, 2);
  EXPECT_EQ(voo->enviados_ev, 2);
}

// The counters are checked straight after construction, with an empty script and no voar(), so the
// values seen come from reading the record alone.
TEST_F(LacoVoo, ContadoresDoRegistroFicamDentroDasListas) {
  rastreio::Rastreador base(ENVIO_S, rel);
  base.evento("a");
  base.evento("b");
  base.posicoes.push_back({});
  struct Caso {
    const char* nome;
    Json pos, ev;
    long long pos_esperado, ev_esperado;
  };
  // The base lists hold one position and two events, so 9 and 99 are cut to 1 and 2, and negatives
  // rise to 0. A value that is not an integer counts as 0 instead of being converted: "1" does not
  // become 1, nor is 1.5 truncated to 1.
  const std::vector<Caso> casos = {
      {"validos", 1, 2, 1, 2},     {"alem_do_fim", 9, 99, 1, 2},
      {"negativos", -3, -1, 0, 0}, {"tipo_errado", "1", nullptr, 0, 0},
      {"fracao", 0.5, 1.5, 0, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    criar({}, {},
          Json{{"rastreador", base.para_dict()}, {"enviados_pos", c.pos}, {"enviados_ev", c.ev}});
    EXPECT_EQ(voo->enviados_pos, c.pos_esperado);
    EXPECT_EQ(voo->enviados_ev, c.ev_esperado);
  }
}

// Without a record the source decides the spacing of positions: 5 s for the test flight, 30 s for
// another source. The worker is built and never run.
TEST_F(LacoVoo, IntervaloDePosicoesDeUmVooNovo) {
  struct Caso {
    const char* nome;
    bool teste;
    double intervalo;
  };
  for (const auto& c : {Caso{"simulador", false, 30}, Caso{"voo_de_teste", true, 5}}) {
    SCOPED_TRACE(c.nome);
    std::unique_ptr<fontes::Fonte> f;
    if (c.teste)
      f = std::make_unique<fontes::FonteTeste>(fontes::Coord{0, 0}, fontes::Coord{1, 1}, 24000, 240,
                                               false, rel);
    else
      f = std::make_unique<FonteRoteiro>(std::vector<Passo>{});
    Voo v(site.cliente(), info_exemplo(), std::move(f), fila, std::nullopt, rel, arq);
    EXPECT_EQ(v.r.intervalo, c.intervalo);
    EXPECT_EQ(v.voo_id, Json(4321));
  }
}

// The logbook keys a flight by the site's address and its id: a flight resumed
// from a record saved against the airline's former address continues that
// record, now and at the next resume.
TEST_F(LacoVoo, RetomadoPeloEnderecoAntigoContinuaOMesmoRegistroDoDiario) {
  if (site::SITES_ANTIGOS().empty()) GTEST_SKIP() << "this build knows no former address";
  struct DiarioAnotado final : DiarioVoo {
    std::vector<ChaveDiario> inicios;
    void comecou(InicioDiario i) override { inicios.push_back(i.chave); }
    void passo(const ChaveDiario&, PassoDiario) override {}
    void relatorio(const ChaveDiario&, Json, double) override {}
    void resposta(const ChaveDiario&, Json) override {}
    void cancelado(const ChaveDiario&) override {}
    void nao_enviado(const ChaveDiario&) override {}
  };
  const std::string antigo = "https://razurad-virtual." + site::SITES_ANTIGOS()[0];
  const Json registro = {
      {"versao", "2.1"},        {"url", antigo},
      {"info", info_exemplo()}, {"rastreador", rastreio::Rastreador(30, rel).para_dict()},
      {"enviados_pos", 0},      {"enviados_ev", 0},
      {"salvo_em", INICIO}};
  auto diario = std::make_shared<DiarioAnotado>();
  voo = std::make_shared<Voo>(site.cliente(), info_exemplo(),
                              std::make_unique<FonteRoteiro>(vezes(3, S())), fila, registro, rel,
                              arq, diario);
  ASSERT_EQ(diario->inicios.size(), 1u);
  EXPECT_EQ(diario->inicios[0].url, antigo);
  EXPECT_EQ(voo->chave_diario, diario->inicios[0]);
  voo->salvar();
  voo->esperar_gravacao();
  EXPECT_EQ(registro_salvo()["url"], antigo) << "the next resume finds the same record";
}

}  // namespace
}  // namespace darevuze::voo::teste
