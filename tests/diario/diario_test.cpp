// The logbook without a window: the packed readings, the file and what happens
// to one that is not ours, the writer behind a flight on the virtual clock, the
// resume of a record, the exports and the command-line tool.

#include "diario/diario.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "apoio_diario.h"
#include "base/disco.h"
#include "comando.h"
#include "diario/banco_diario.h"
#include "diario/exportar.h"
#include "reproducao.h"
#include "tests/comum/pasta_temporaria.h"

#ifndef _WIN32
#include <sys/wait.h>

#include "tests/comum/processo_filho.h"
#endif

namespace darevuze::diario::teste {
namespace {

namespace fs = std::filesystem;
using darevuze::teste::PastaTemporaria;

std::string ler_arquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void escrever(const fs::path& p, const std::string& texto) {
  std::ofstream f(p, std::ios::binary);
  f << texto;
}

struct Linhas {
  std::vector<std::string> v;
  void operator()(const std::string& l) { v.push_back(l); }
};

// ---- Packed readings

Leitura leitura(double i) {
  Leitura l;
  l.agora = 1735732800.0 + i;
  l.dt = 1.0 + i / 1000;
  l.a.lat = -23.4356 + i * 1e-4;
  l.a.lon = -46.4731 - i * 1e-4;
  l.a.alt_ft = 2460 + i * 10.123456789;
  l.a.agl_ft = i * 10;
  l.a.ias_kt = 140.5;
  l.a.gs_kt = 150.25;
  l.a.proa = 45;
  l.a.vs_fpm = -180.0625;
  l.a.combustivel_kg = 4000 - i;
  l.fase = static_cast<std::uint8_t>(static_cast<int>(i) % 11);
  return l;
}

TEST(BlocoDeLeituras, VoltaIgualBitABit) {
  std::vector<Leitura> varias;
  for (int i = 0; i < 700; ++i) varias.push_back(leitura(i));
  Leitura extremos = leitura(3);
  extremos.a.combustivel_kg.reset();
  extremos.a.toque_fpm = -184.5;
  extremos.a.no_chao = extremos.a.motores = extremos.a.freio_estac = extremos.a.luz_pouso = true;
  extremos.a.slew = extremos.a.pushback = true;
  extremos.a.vs_fpm = -0.0;
  extremos.a.taxa_sim = 4;
  extremos.a.ias_kt = std::numeric_limits<double>::max();
  extremos.dt = std::numeric_limits<double>::denorm_min();
  extremos.fase = FASE_DESCONHECIDA;
  Leitura so_toque = leitura(4);
  so_toque.a.combustivel_kg.reset();
  so_toque.a.toque_fpm = 0.0;

  struct Caso {
    const char* nome;
    std::vector<Leitura> leituras;
  } casos[] = {
      {"vazio", {}},
      {"uma", {leitura(1)}},
      {"setecentas", varias},
      {"opcionais e extremos", {leitura(1), extremos, so_toque, leitura(5)}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const std::string dados = empacotar(c.leituras);
    const auto volta = desempacotar(dados);
    ASSERT_EQ(volta.size(), c.leituras.size());
    for (std::size_t i = 0; i < volta.size(); ++i) {
      EXPECT_EQ(volta[i], c.leituras[i]) << i;
      EXPECT_EQ(std::signbit(volta[i].a.vs_fpm), std::signbit(c.leituras[i].a.vs_fpm)) << i;
    }
  }
  // Ten minutes of slowly changing readings pack small.
  EXPECT_LT(empacotar(std::vector<Leitura>(varias.begin(), varias.begin() + 600)).size(),
            600u * 40);
}

// An open block is written as pieces, one a commit; it reads back as the
// readings of all its pieces, in order.
TEST(BlocoDeLeituras, EmPecasVoltaIgual) {
  std::vector<Leitura> todas;
  for (int i = 0; i < 45; ++i) todas.push_back(leitura(i));
  const std::vector<std::vector<std::size_t>> casos = {{1}, {3, 1, 2}, {20, 20, 5}};
  for (const auto& tamanhos : casos) {
    SCOPED_TRACE(testing::PrintToString(tamanhos));
    std::string pecas;
    std::size_t n = 0;
    for (std::size_t t : tamanhos) {
      acrescentar_peca(pecas, std::span(todas).subspan(n, t));
      n += t;
    }
    EXPECT_TRUE(em_pecas(pecas));
    const auto volta = desempacotar(pecas);
    EXPECT_EQ(volta, std::vector<Leitura>(todas.begin(), todas.begin() + static_cast<long>(n)));
  }
  EXPECT_FALSE(em_pecas(empacotar(todas)));
  EXPECT_FALSE(em_pecas(empacotar(std::vector<Leitura>{})));
}

TEST(BlocoDeLeituras, DanificadoEErro) {
  const std::string bom = empacotar(std::vector<Leitura>{leitura(1), leitura(2)});
  std::string cortado = bom.substr(0, bom.size() / 2);
  std::string trocado = bom;
  trocado[trocado.size() / 2] ^= 0x5a;
  std::string pecas;
  acrescentar_peca(pecas, std::vector<Leitura>{leitura(1), leitura(2)});
  acrescentar_peca(pecas, std::vector<Leitura>{leitura(3)});
  std::string peca_trocada = pecas;
  peca_trocada[pecas.size() - 3] ^= 0x5a;
  for (const std::string& ruim :
       {std::string(), std::string("não é um bloco"), cortado, trocado, pecas.substr(0, 2),
        pecas.substr(0, 5), pecas.substr(0, pecas.size() - 1), peca_trocada}) {
    SCOPED_TRACE(ruim.size());
    EXPECT_THROW(desempacotar(ruim), ErroDiario);
  }
}

TEST(Fases, IndiceENome) {
  for (std::size_t i = 0; i < rastreio::FASES.size(); ++i) {
    EXPECT_EQ(indice_fase(rastreio::FASES[i]), i);
    EXPECT_EQ(nome_fase(static_cast<std::uint8_t>(i)), rastreio::FASES[i]);
  }
  EXPECT_EQ(indice_fase("Taxi"), FASE_DESCONHECIDA);
  EXPECT_EQ(nome_fase(FASE_DESCONHECIDA), "");
}

// ---- The file

// An SQLite file of someone else's, with a table.
void banco_alheio(const fs::path& p, int versao = 0, int app = 0) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.string().c_str(), &db), SQLITE_OK);
  const std::string sql =
      "CREATE TABLE fotos (x); INSERT INTO fotos VALUES (1); PRAGMA user_version = " +
      std::to_string(versao) + "; PRAGMA application_id = " + std::to_string(app) + ";";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

voo::InicioDiario inicio_exemplo(const std::string& id = "4321") {
  voo::InicioDiario i;
  i.chave = {"https://site", id};
  i.info = info_teste();
  i.sim = "TESTE";
  i.agora = 1735732800;
  i.intervalo = 5;
  return i;
}

// The logbooks set aside in `pasta`: every ".sqlite" but the logbook itself.
std::vector<fs::path> postos_de_lado(const fs::path& pasta) {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(pasta))
    if (e.path().extension() == ".sqlite" && e.path().filename() != "diario.sqlite")
      v.push_back(e.path());
  return v;
}

TEST(ArquivoDoDiario, AlheioOuDanificadoFicaDeLadoENovoComeca) {
  struct Caso {
    const char* nome;
    std::function<void(const fs::path&)> preparar;
    const char* posto_de_lado;  // part of the name it is set aside under; null: stays
    long long voos_depois;
  } casos[] = {
      {"sem arquivo", [](const fs::path&) {}, nullptr, 0},
      {"arquivo vazio", [](const fs::path& p) { escrever(p, ""); }, nullptr, 0},
      {"texto", [](const fs::path& p) { escrever(p, "isto não é um banco\n"); }, "danificado", 0},
      {"cabeçalho SQLite e lixo",
       [](const fs::path& p) {
         escrever(p, std::string("SQLite format 3\0", 16) + std::string(5000, 'x'));
       },
       "danificado", 0},
      {"SQLite de outro programa", [](const fs::path& p) { banco_alheio(p); }, "estranho", 0},
      {"nossa marca sem as tabelas", [](const fs::path& p) { banco_alheio(p, 1, ID_APLICACAO); },
       "estranho", 0},
      {"diário nosso com um voo",
       [](const fs::path& p) {
         auto b = BancoDiario::abrir(p, {});
         b->comecar();
         b->iniciar_voo(inicio_exemplo());
         b->confirmar();
       },
       nullptr, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    c.preparar(arq);
    const std::string antes = fs::exists(arq) ? ler_arquivo(arq) : "";
    Linhas avisos;
    auto b = BancoDiario::abrir(arq, std::ref(avisos));
    EXPECT_EQ(static_cast<long long>(b->listar().size()), c.voos_depois);
    const std::vector<fs::path> outros = postos_de_lado(pasta.caminho());
    if (!c.posto_de_lado) {
      EXPECT_TRUE(outros.empty());
      EXPECT_TRUE(avisos.v.empty());
      continue;
    }
    ASSERT_EQ(outros.size(), 1u);
    EXPECT_NE(outros[0].filename().string().find(c.posto_de_lado), std::string::npos) << outros[0];
    EXPECT_EQ(ler_arquivo(outros[0]), antes) << "the old file is kept as it was";
    ASSERT_EQ(avisos.v.size(), 1u);
    EXPECT_NE(avisos.v[0].find(outros[0].filename().string()), std::string::npos) << avisos.v[0];
  }
}

TEST(ArquivoDoDiario, VersaoMaisNovaFicaIntocada) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "diario.sqlite";
  banco_alheio(arq, VERSAO_BANCO + 1, ID_APLICACAO);
  const std::string antes = ler_arquivo(arq);
  Linhas avisos;
  EXPECT_THROW(BancoDiario::abrir(arq, std::ref(avisos)), ErroDiario);
  EXPECT_EQ(ler_arquivo(arq), antes);
  EXPECT_EQ(std::distance(fs::directory_iterator(pasta.caminho()), fs::directory_iterator()), 1);
  EXPECT_THROW(BancoDiario::abrir_leitura(arq), ErroDiario);
}

// Two openers of one fresh path at once (the writer and the page, two copies of
// the program): each must find either nothing or the finished logbook, never the
// other's half-made one, which it would set aside as not ours while it is in use.
// Repeated, since the window between the two is narrow.
TEST(ArquivoDoDiario, DoisAbremUmCaminhoNovoAoMesmoTempo) {
  constexpr int RODADAS = 100;
  int falhas = 0;
  std::string primeira;
  for (int r = 0; r < RODADAS; ++r) {
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    // A spin, not std::latch: MinGW's libstdc++ lost a latch's wake-up now and
    // then (one thread left waiting for good under wine).
    std::atomic<int> largada{0};
    std::unique_ptr<BancoDiario> b[2];
    Linhas avisos[2];
    std::string erro[2];
    auto abrir = [&](int i) {
      largada.fetch_add(1);
      while (largada.load() < 2) std::this_thread::yield();
      try {
        b[i] = BancoDiario::abrir(arq, std::ref(avisos[i]));
        b[i]->comecar();
        b[i]->iniciar_voo(inicio_exemplo(std::to_string(i)));
        b[i]->confirmar();
      } catch (const std::exception& e) {
        erro[i] = e.what();
      }
    };
    std::thread t0(abrir, 0), t1(abrir, 1);
    t0.join();
    t1.join();
    std::string falha;
    for (int i = 0; i < 2; ++i) {
      if (!erro[i].empty()) falha += "opener " + std::to_string(i) + ": " + erro[i] + "; ";
      for (const auto& l : avisos[i].v) falha += "opener " + std::to_string(i) + ": " + l + "; ";
    }
    if (!postos_de_lado(pasta.caminho()).empty()) falha += "a logbook was set aside; ";
    b[0].reset();
    b[1].reset();
    if (falha.empty() && BancoDiario::abrir_leitura(arq)->listar().size() != 2)
      falha = "the two flights are not both in the one logbook";
    if (!falha.empty() && falhas++ == 0) primeira = "round " + std::to_string(r) + ": " + falha;
  }
  EXPECT_EQ(falhas, 0) << "of " << RODADAS << "; the first: " << primeira;
}

// ---- A flight through the worker

struct Voo1 {
  PastaTemporaria pasta;
  fs::path arq = pasta.caminho() / "diario.sqlite";
  RelogioVirtual relogio;
  Linhas log;
  std::shared_ptr<Diario> diario = std::make_shared<Diario>(arq, std::ref(log));
};

VooDiario ler_unico(const fs::path& arq) {
  auto b = BancoDiario::abrir_leitura(arq);
  const auto lista = b->listar();
  EXPECT_EQ(lista.size(), 1u);
  return lista.empty() ? VooDiario{} : *b->ler(lista[0].id);
}

// Fills the first page of `objeto` (a table or an index) with zeros.
void estragar_pagina(const fs::path& arq, const char* objeto) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(arq.string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &st, nullptr),
      SQLITE_OK);
  sqlite3_bind_text(st, 1, objeto, -1, SQLITE_STATIC);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const long long pagina = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const long long tamanho = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  // The last connection to close folds the write-ahead log into the file: the
  // page spoilt below is the one that will be read.
  sqlite3_close(db);
  ASSERT_FALSE(fs::exists(fs::path(arq).concat("-wal")));
  ASSERT_GT(pagina, 1);
  std::fstream f(arq, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp((pagina - 1) * tamanho);
  f << std::string(static_cast<std::size_t>(tamanho), '\0');
  ASSERT_TRUE(f.good());
}

// A header that reads well over a page that does not: the damage is answered
// by the first read or write that reaches that page, when the logbook opens or
// in its first transaction. The file is set aside as a damaged header is, and
// the flight goes into a new logbook.
// A logbook with one ended flight, then `objeto`'s first page spoilt.
void diario_estragado(const fs::path& arq, const char* objeto) {
  {
    // Ended, so that the open changes nothing before the damage is found.
    auto b = BancoDiario::abrir(arq, {});
    b->comecar();
    b->gravar_situacao(b->iniciar_voo(inicio_exemplo("1")).id, CANCELADO);
    b->confirmar();
  }
  estragar_pagina(arq, objeto);
}

voo::PassoDiario passo_de(int i) {
  voo::PassoDiario p;
  p.agora = leitura(i).agora;
  p.dt = 1;
  p.amostra = leitura(i).a;
  p.fase = "Embarque";
  return p;
}

TEST(ArquivoDoDiario, PaginaDanificadaAlemDoCabecalhoFicaDeLado) {
  struct Caso {
    const char* nome;
    const char* objeto;  // the table or index whose first page is spoilt
    bool inicio_antes;   // the flight's start committed alone before the step
  } casos[] = {
      {"the flights' table, read at open", "voos", false},
      {"the flights' index, written by the first flight", "voos_chave", false},
      {"the blocks' table, written by the first step", "blocos", false},
      {"the blocks' table, reached after the start's own commit", "blocos", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    diario_estragado(arq, c.objeto);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string antes = ler_arquivo(arq);

    Linhas log;
    {
      Diario d(arq, std::ref(log));
      const voo::InicioDiario i = inicio_exemplo("2");
      d.comecou(i);
      if (c.inicio_antes) d.sincronizar();
      d.passo(i.chave, passo_de(0));
      d.sincronizar();
      EXPECT_TRUE(d.gravando());
    }
    const std::vector<fs::path> lado = postos_de_lado(pasta.caminho());
    EXPECT_EQ(lado.size(), 1u) << (log.v.empty() ? "" : log.v[0]);
    if (lado.size() != 1) continue;
    EXPECT_NE(lado[0].filename().string().find("danificado"), std::string::npos) << lado[0];
    // The check at open finds every one of them before this run writes: the
    // copy is the file as it was, also when the start would have been committed
    // alone before a step reached the damage.
    EXPECT_TRUE(ler_arquivo(lado[0]) == antes) << "the damaged file is kept as it was";
    EXPECT_EQ(log.v,
              std::vector<std::string>{"Diário de bordo danificado: guardado como " +
                                       lado[0].filename().string() + "; um novo foi começado."});
    const VooDiario v = ler_unico(arq);
    EXPECT_EQ(v.resumo.voo_id, "2");
    EXPECT_EQ(v.leituras.size(), 1u);
  }
}

// Damage in a page no statement of the open reaches (the events' table here,
// a block of readings alike) is found by the check at open, before anything of
// this run goes into the file: set aside whole, and the flight goes, every
// reading and event, into a new logbook. (It used to be found only by the
// first event written, after the readings, and the logbook went off.)
TEST(ArquivoDoDiario, DanoNumaPaginaQueAAberturaNaoLeFicaDeLado) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "diario.sqlite";
  diario_estragado(arq, "eventos");
  if (::testing::Test::HasFatalFailure()) return;
  const std::string antes = ler_arquivo(arq);
  Linhas log;
  {
    Diario d(arq, std::ref(log));
    const voo::InicioDiario i = inicio_exemplo("2");
    d.comecou(i);
    d.passo(i.chave, passo_de(0));
    d.sincronizar();
    ASSERT_TRUE(d.gravando());
    voo::PassoDiario p = passo_de(1);
    p.eventos.push_back({rastreio::utc_de(p.agora), "info", "e0", 0});
    d.passo(i.chave, std::move(p));
    d.sincronizar();
    EXPECT_TRUE(d.gravando());
    EXPECT_NE(d.situacao().find("danificado"), std::string::npos) << "the page says it";
  }
  const auto lado = postos_de_lado(pasta.caminho());
  ASSERT_EQ(lado.size(), 1u);
  EXPECT_EQ(ler_arquivo(lado[0]), antes) << "kept as it was";
  ASSERT_EQ(log.v.size(), 1u);
  EXPECT_EQ(log.v[0], "Diário de bordo danificado: guardado como " + lado[0].filename().string() +
                          "; um novo foi começado.");
  const VooDiario v = ler_unico(arq);
  EXPECT_EQ(v.leituras.size(), 2u);
  EXPECT_EQ(v.eventos.size(), 1u);
}

TEST(DiarioDoVoo, VooDeTesteInteiro) {
  Voo1 t;
  const Voado v = voar_teste(t.diario, t.relogio);
  t.diario->resposta(
      v.w->chave_diario,
      Json{{"status", "aprovado"}, {"nota", 100}, {"observacoes", {"Pouso a -185 fpm."}}});
  t.diario->sincronizar();
  EXPECT_TRUE(t.log.v.empty());

  const VooDiario d = ler_unico(t.arq);
  const auto& r = d.resumo;
  EXPECT_EQ(r.url, "http://127.0.0.1:9");
  EXPECT_EQ(r.voo_id, "4321");
  EXPECT_EQ(r.piloto, "ZIV001");
  EXPECT_EQ(r.numero, "RZV1234");
  EXPECT_EQ(r.origem, "SBGR");
  EXPECT_EQ(r.destino, "SBRJ");
  EXPECT_EQ(r.matricula, "PR-RZA");
  EXPECT_EQ(r.tipo, "A20N");
  EXPECT_EQ(r.sim, "TESTE");
  EXPECT_EQ(r.situacao, ENVIADO);
  EXPECT_EQ(r.status, "aprovado");
  EXPECT_EQ(r.nota, 100);
  EXPECT_EQ(r.toque_fpm, 185);
  EXPECT_EQ(r.minutos, v.relatorio["minutos_voo"].get<long long>());
  EXPECT_EQ(d.relatorio, v.relatorio);
  EXPECT_EQ(d.resposta["observacoes"][0], "Pouso a -185 fpm.");
  EXPECT_EQ(d.info, info_teste());
  EXPECT_EQ(d.intervalo, 5);

  // Every tracked sample, in order, as the tracker took it.
  std::lock_guard lk(v.w->trava);
  ASSERT_EQ(static_cast<long long>(d.leituras.size()), r.leituras);
  double t_rastreador = 0;
  for (std::size_t i = 0; i < d.leituras.size(); ++i) {
    t_rastreador = passo_rastreador(t_rastreador, d.leituras[i].dt);
    if (i > 0) {
      EXPECT_GT(d.leituras[i].agora, d.leituras[i - 1].agora) << i;
    }
  }
  EXPECT_EQ(t_rastreador, v.w->r.t);
  EXPECT_EQ(d.leituras.back().a, *v.w->r.ult);
  EXPECT_EQ(nome_fase(d.leituras.back().fase), "Chegada");
  EXPECT_EQ(nome_fase(d.leituras.front().fase), "Embarque");
  // Every event, with the reading that raised it.
  ASSERT_EQ(d.eventos.size(), v.w->r.eventos.size());
  for (std::size_t i = 0; i < d.eventos.size(); ++i) {
    EXPECT_EQ(d.eventos[i].e, v.w->r.eventos[i]) << i;
    EXPECT_EQ(d.eventos[i].e.t, rastreio::utc_de(d.leituras[d.eventos[i].leitura].agora)) << i;
  }
  for (const auto& e : d.eventos) {
    if (e.e.tipo == "fase") {
      EXPECT_EQ(nome_fase(d.leituras[e.leitura].fase), e.e.texto);
    }
  }
}

// Whether each block of the file, in order, is still in pieces.
std::vector<bool> blocos_em_pecas(const fs::path& arq) {
  std::vector<bool> v;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(arq.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT dados FROM blocos ORDER BY voo, n", -1, &st, nullptr),
            SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW)
    v.push_back(em_pecas(std::string_view(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(st, 0)))));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// Each commit of a flight in the air adds its readings as a piece of the open
// block; the report closes it, packed whole, and nothing read changes.
TEST(DiarioDoVoo, BlocoAbertoEmPecasFechaInteiro) {
  Voo1 t;
  auto fonte = std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4356, -46.4731},
                                                    fontes::Coord{-22.8099, -43.2505}, 24000, 240,
                                                    false, t.relogio);
  const double inicio = t.relogio.monotono();
  const Voado v = voar(
      std::move(fonte), t.diario, t.relogio,
      [&](const voo::Voo&) { return t.relogio.monotono() - inicio > 130; }, std::nullopt, {},
      false);
  t.diario->sincronizar();
  EXPECT_EQ(blocos_em_pecas(t.arq), std::vector<bool>{true});
  const VooDiario no_ar = ler_unico(t.arq);
  {
    std::lock_guard lk(v.w->trava);
    ASSERT_GT(no_ar.leituras.size(), 100u);
    EXPECT_EQ(static_cast<long long>(no_ar.leituras.size()), no_ar.resumo.leituras);
    EXPECT_EQ(no_ar.leituras.back().a, *v.w->r.ult);
  }

  t.diario->relatorio(v.w->chave_diario, v.relatorio, v.relatorio_em);
  t.diario->sincronizar();
  EXPECT_EQ(blocos_em_pecas(t.arq), std::vector<bool>{false});
  const VooDiario depois = ler_unico(t.arq);
  EXPECT_EQ(depois.leituras, no_ar.leituras);
  EXPECT_TRUE(t.log.v.empty());
}

TEST(DiarioDoVoo, DuasHorasCabemBemAbaixoDeUmMega) {
  Voo1 t;
  // Two hours of a real-looking stream: the recorded A320 sped along at 1 Hz.
  auto amostras = ler_gravado(voo_real("a320-qar.jsonl"));
  if (amostras.empty()) GTEST_SKIP() << "sem os voos gravados";
  amostras.resize(std::min<std::size_t>(amostras.size(), 7200 + 5));
  auto* fonte = new FonteGravada(amostras);
  voar(std::unique_ptr<fontes::Fonte>(fonte), t.diario, t.relogio,
       [fonte](const voo::Voo&) { return fonte->acabou(); });
  t.diario->sincronizar();
  t.diario.reset();
  const VooDiario d = ler_unico(t.arq);
  EXPECT_EQ(d.leituras.size(), 7200u);
  std::error_code ec;
  const auto tamanho = fs::file_size(t.arq, ec) + fs::file_size(fs::path(t.arq) += "-wal", ec);
  EXPECT_LT(tamanho, 1000u * 1000u);
}

TEST(DiarioDoVoo, SemComoGravarOVooSegueIgual) {
  struct Caso {
    const char* nome;
    std::function<fs::path(const fs::path&)> arquivo;
    const char* linha;  // the one log line begins so
  } casos[] = {
      // A file where the folder should be: nothing can be created under it, even
      // as root. Tried again at every turn, said once.
      {"pasta que é um arquivo",
       [](const fs::path& p) {
         escrever(p / "Darevuze", "");
         return p / "Darevuze" / "diario.sqlite";
       },
       "Não consegui gravar o diário de bordo (não consegui criar a pasta "},
      // Never touched: off for the run.
      {"diário de versão mais nova",
       [](const fs::path& p) {
         banco_alheio(p / "diario.sqlite", VERSAO_BANCO + 1, ID_APLICACAO);
         return p / "diario.sqlite";
       },
       "Diário de bordo desligado: "},
  };
  RelogioVirtual relogio_puro;
  const Voado puro = voar_teste(nullptr, relogio_puro);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    RelogioVirtual relogio;
    Linhas log;
    auto diario = std::make_shared<Diario>(c.arquivo(pasta.caminho()), std::ref(log));
    const Voado v = voar_teste(diario, relogio);
    diario->sincronizar();
    EXPECT_FALSE(diario->gravando());
    ASSERT_EQ(log.v.size(), 1u) << "logged once";
    EXPECT_EQ(log.v[0].rfind(c.linha, 0), 0u) << log.v[0];
    EXPECT_EQ(v.estado, puro.estado);
    EXPECT_EQ(v.relatorio, puro.relatorio);
  }
}

// A run without a flight or a look at the logbook never opens it: no file is
// made and a foreign one is not set aside until the first item comes.
TEST(DiarioDoVoo, AbreSoComOPrimeiroItem) {
  struct Caso {
    const char* nome;
    bool alheio;
    bool item;
  } casos[] = {
      {"sem arquivo, sem item", false, false},
      {"alheio, sem item", true, false},
      {"sem arquivo, sincronizar", false, true},
      {"alheio, sincronizar", true, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaTemporaria pasta;
    const fs::path arq = pasta.caminho() / "diario.sqlite";
    if (c.alheio) banco_alheio(arq);
    Linhas log;
    {
      Diario d(arq, std::ref(log));
      if (c.item) d.sincronizar();
    }
    EXPECT_EQ(fs::exists(arq), c.alheio || c.item);
    EXPECT_EQ(postos_de_lado(pasta.caminho()).size(), c.alheio && c.item ? 1u : 0u);
    EXPECT_EQ(log.v.size(), c.alheio && c.item ? 1u : 0u);
  }
}

// With no flight open the writer sleeps with no poll: every request must wake
// it, also one that comes while it is about to sleep. A missed one hangs here.
TEST(DiarioDoVoo, SemVooCadaPedidoAcordaOEscritor) {
  PastaTemporaria pasta;
  Linhas log;
  Diario d(pasta.caminho() / "diario.sqlite", std::ref(log));
  std::atomic<int> feitos{0};
  std::thread t([&] {
    for (int k = 0; k < 3000; ++k) {
      d.sincronizar();
      ++feitos;
    }
  });
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (feitos < 3000 && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(feitos.load(), 3000) << "a request was not seen";
  if (feitos < 3000) {
    // The thread waits for good: end here rather than hang the run.
    t.detach();
    std::_Exit(1);
  }
  t.join();
  EXPECT_TRUE(log.v.empty());
}

// A writer held up inside its work (here in the line it logs while it sets a
// foreign file aside) never holds the flight up: every hand-over returns while
// it is stuck, and all of them are written once it goes on.
TEST(DiarioDoVoo, EntregaNaoEsperaPeloEscritor) {
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "diario.sqlite";
  banco_alheio(arq);
  std::mutex m;
  std::condition_variable cv;
  bool dentro = false, liberado = false, esgotado = false;
  std::vector<std::string> linhas;
  auto d = std::make_shared<Diario>(arq, [&](const std::string& l) {
    std::unique_lock lk(m);
    linhas.push_back(l);
    dentro = true;
    cv.notify_all();
    // Bounded, so that a writer that does hold the flight up fails the test
    // instead of hanging it.
    esgotado = !cv.wait_for(lk, std::chrono::seconds(60), [&] { return liberado; });
  });
  // The first item opens the file, which the writer finds foreign.
  const voo::InicioDiario i = inicio_exemplo();
  d->comecou(i);
  {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return dentro; });
  }
  for (int k = 0; k < 100; ++k) {
    voo::PassoDiario p;
    const Leitura l = leitura(k);
    p.agora = l.agora;
    p.dt = 1;
    p.amostra = l.a;
    p.fase = "Embarque";
    d->passo(i.chave, std::move(p));
  }
  {
    std::lock_guard lk(m);
    liberado = true;
  }
  cv.notify_all();
  d->sincronizar();
  {
    std::lock_guard lk(m);
    EXPECT_FALSE(esgotado) << "a hand-over waited for the writer";
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].rfind("Diário de bordo desconhecido: guardado como ", 0), 0u) << linhas[0];
  }
  EXPECT_TRUE(d->gravando());
  const VooDiario v = ler_unico(arq);
  ASSERT_EQ(v.leituras.size(), 100u);
  for (int k = 0; k < 100; ++k)
    EXPECT_EQ(v.leituras[static_cast<std::size_t>(k)].a, leitura(k).a) << k;
}

// ---- Resume

struct Retomada {
  const char* nome;
  long long gravadas;    // readings the logbook kept before the stop
  long long rastreadas;  // readings the resume file's tracker had taken
  long long eventos_gravados;
};

TEST(RetomadaDoRegistro, SemLeituraDuasVezesNemEventoPerdido) {
  // A flight of 100 readings of one second each; each fifth raises an event.
  std::vector<Leitura> todas;
  for (int i = 0; i < 100; ++i) todas.push_back(leitura(i));
  for (auto& l : todas) l.dt = 1;
  auto eventos_ate = [](long long n) {
    std::vector<rastreio::Evento> v;
    for (long long i = 0; i < n; i += 5)
      v.push_back({rastreio::utc_de(1735732800.0 + static_cast<double>(i)), "info",
                   "e" + std::to_string(i), 0});
    return v;
  };
  const Retomada casos[] = {
      {"diário à frente do arquivo de retomada", 80, 70, 16},
      {"diário atrás do arquivo de retomada", 50, 70, 10},
      {"os dois no mesmo ponto", 70, 70, 14},
      {"nada gravado antes", 0, 30, 0},
      {"corte no meio de um bloco cheio", 100, 37, 20},
  };
  // The open block as a whole block, or in pieces as a crash leaves it.
  std::vector<std::pair<Retomada, bool>> combinacoes;
  for (const auto& c : casos)
    for (const bool pecas : {false, true}) combinacoes.emplace_back(c, pecas);
  for (const auto& [c, pecas] : combinacoes) {
    SCOPED_TRACE(c.nome);
    SCOPED_TRACE(pecas ? "em peças" : "inteiro");
    PastaTemporaria pasta;
    auto b = BancoDiario::abrir(pasta.caminho() / "diario.sqlite", {});
    b->comecar();
    Gravacao g = b->iniciar_voo(inicio_exemplo());
    // Two blocks, as the writer leaves them: a full one of 60 and the rest.
    for (long long i = 0; i < c.gravadas; ++i) {
      g.leituras.push_back(todas[static_cast<std::size_t>(i)]);
      if (i % 5 == 0) b->gravar_evento(g.id, i / 5, i, eventos_ate(i + 1).back());
      if (g.leituras.size() == 60) {
        b->gravar_bloco(g);
        g.primeira += 60;
        g.t_inicio += 60;
        ++g.bloco;
        g.leituras.clear();
      }
    }
    if (pecas) {
      const std::size_t metade = g.leituras.size() / 2;
      acrescentar_peca(g.pecas, std::span(g.leituras).first(metade));
      acrescentar_peca(g.pecas, std::span(g.leituras).subspan(metade));
      g.em_pecas = g.leituras.size();
    }
    b->gravar_bloco(g);
    b->confirmar();
    ASSERT_EQ(static_cast<long long>(b->ler(g.id)->eventos.size()), c.eventos_gravados);

    voo::InicioDiario r = inicio_exemplo();
    r.retomado = true;
    r.t = static_cast<double>(c.rastreadas);
    r.eventos = eventos_ate(c.rastreadas);
    b->comecar();
    Gravacao g2 = b->iniciar_voo(r);
    // The resumed flight goes on from the tracker's own next reading.
    for (long long i = c.rastreadas; i < 100; ++i)
      g2.leituras.push_back(todas[static_cast<std::size_t>(i)]);
    b->gravar_bloco(g2);
    b->confirmar();

    const auto lista = b->listar();
    ASSERT_EQ(lista.size(), 1u) << "one record";
    EXPECT_EQ(lista[0].retomadas, 1);
    const VooDiario d = *b->ler(lista[0].id);
    const long long antes = std::min(c.gravadas, c.rastreadas);
    ASSERT_EQ(static_cast<long long>(d.leituras.size()), antes + 100 - c.rastreadas);
    for (long long i = 0; i < static_cast<long long>(d.leituras.size()); ++i) {
      const long long original = i < antes ? i : i - antes + c.rastreadas;
      EXPECT_EQ(d.leituras[static_cast<std::size_t>(i)], todas[static_cast<std::size_t>(original)])
          << i;
    }
    EXPECT_EQ(d.resumo.leituras, static_cast<long long>(d.leituras.size()));
    ASSERT_EQ(d.eventos.size(), r.eventos.size());
    for (std::size_t i = 0; i < d.eventos.size(); ++i) EXPECT_EQ(d.eventos[i].e, r.eventos[i]);
    // The block the first run left open was closed by the resume, packed whole.
    b.reset();
    for (const bool p : blocos_em_pecas(pasta.caminho() / "diario.sqlite")) EXPECT_FALSE(p);
  }
}

// ---- Exports

struct Exportado {
  Voo1 t;
  Voado v;
  VooDiario d;
  Exportado() : v(voar_teste(t.diario, t.relogio)) {
    t.diario->sincronizar();
    d = ler_unico(t.arq);
  }
};

TEST(Exportar, GpxLidoDeVolta) {
  Exportado e;
  const std::string gpx = exportar_gpx(e.d);
  QXmlStreamReader x(QByteArray::fromStdString(gpx));
  std::size_t n = 0;
  QString versao, ns;
  double ult_t = -1;
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    if (x.name() == u"gpx") {
      versao = x.attributes().value("version").toString();
      ns = x.namespaceUri().toString();
    }
    if (x.name() != u"trkpt") continue;
    ASSERT_LT(n, e.d.leituras.size());
    const Leitura& l = e.d.leituras[n];
    EXPECT_EQ(x.attributes().value("lat").toDouble(), l.a.lat);
    EXPECT_EQ(x.attributes().value("lon").toDouble(), l.a.lon);
    double ele = 0;
    QString hora;
    while (x.readNextStartElement()) {
      if (x.name() == u"ele")
        ele = x.readElementText().toDouble();
      else if (x.name() == u"time")
        hora = x.readElementText();
      else
        x.skipCurrentElement();
    }
    EXPECT_NEAR(ele, l.a.alt_ft * 0.3048, 1e-9);
    const QDateTime quando = QDateTime::fromString(hora, Qt::ISODateWithMs);
    ASSERT_TRUE(quando.isValid()) << hora.toStdString();
    const double t = static_cast<double>(quando.toMSecsSinceEpoch()) / 1000;
    EXPECT_NEAR(t, l.agora, 0.0005);
    EXPECT_GT(t, ult_t);
    ult_t = t;
    ++n;
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_EQ(versao, "1.1");
  EXPECT_EQ(ns, "http://www.topografix.com/GPX/1/1");
  EXPECT_EQ(n, e.d.leituras.size());
}

TEST(Exportar, KmlLidoDeVolta) {
  Exportado e;
  const std::string kml = exportar_kml(e.d);
  QXmlStreamReader x(QByteArray::fromStdString(kml));
  QString coords, modo, ns;
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    if (x.name() == u"kml") ns = x.namespaceUri().toString();
    if (x.name() == u"coordinates") coords = x.readElementText();
    if (x.name() == u"altitudeMode") modo = x.readElementText();
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_EQ(ns, "http://www.opengis.net/kml/2.2");
  EXPECT_EQ(modo, "absolute");
  const QStringList tuplas = coords.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  ASSERT_EQ(static_cast<std::size_t>(tuplas.size()), e.d.leituras.size());
  for (qsizetype i = 0; i < tuplas.size(); ++i) {
    const QStringList c = tuplas[i].split(',');
    ASSERT_EQ(c.size(), 3);
    const Leitura& l = e.d.leituras[static_cast<std::size_t>(i)];
    EXPECT_EQ(c[0].toDouble(), l.a.lon) << i;
    EXPECT_EQ(c[1].toDouble(), l.a.lat) << i;
    EXPECT_NEAR(c[2].toDouble(), l.a.alt_ft * 0.3048, 1e-9) << i;
  }
}

std::optional<double> opcional_csv(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return std::stod(s);
}

TEST(Exportar, CsvIdaEVolta) {
  Exportado e;
  std::istringstream in(exportar_csv(e.d));
  std::string linha;
  ASSERT_TRUE(std::getline(in, linha));
  EXPECT_EQ(linha, CABECALHO_CSV);
  const auto colunas = std::count(linha.begin(), linha.end(), ',') + 1;
  std::vector<Leitura> volta;
  while (std::getline(in, linha)) {
    std::vector<std::string> c;
    std::stringstream s(linha);
    for (std::string campo; std::getline(s, campo, ',');) c.push_back(campo);
    if (!linha.empty() && linha.back() == ',') c.push_back("");
    ASSERT_EQ(static_cast<long long>(c.size()), colunas) << linha;
    auto b = [&](int i) { return c[static_cast<std::size_t>(i)] == "true"; };
    auto d = [&](int i) { return std::stod(c[static_cast<std::size_t>(i)]); };
    Leitura l;
    EXPECT_EQ(c[0], rastreio::utc_de(d(1)));
    l.agora = d(1);
    l.dt = d(2);
    l.a = {d(3),
           d(4),
           d(5),
           d(6),
           d(7),
           d(8),
           d(9),
           d(10),
           b(11),
           b(12),
           b(13),
           b(14),
           opcional_csv(c[15]),
           opcional_csv(c[16]),
           b(17),
           d(18),
           b(19)};
    l.fase = indice_fase(c[20]);
    volta.push_back(l);
  }
  EXPECT_EQ(volta, e.d.leituras);
}

// The replay export through the replay tool: the very report that was sent and
// the tracker as it ended.
TEST(Exportar, ReplayDaOMesmoRelatorio) {
  struct Caso {
    const char* nome;
    std::function<Voado(std::shared_ptr<voo::DiarioVoo>, RelogioVirtual&)> voar;
  } casos[] = {
      {"voo de teste", [](auto d, RelogioVirtual& r) { return voar_teste(d, r); }},
      {"voo de teste com falhas", [](auto d, RelogioVirtual& r) { return voar_teste(d, r, true); }},
      {"A320 gravado",
       [](auto d, RelogioVirtual& r) {
         auto* f = new FonteGravada(ler_gravado(voo_real("a320-qar.jsonl")));
         return voar(std::unique_ptr<fontes::Fonte>(f), d, r,
                     [f](const voo::Voo&) { return f->acabou(); });
       }},
      {"ADS-B gravado",
       [](auto d, RelogioVirtual& r) {
         auto* f = new FonteGravada(ler_gravado(voo_real("adsb-decolagem.jsonl")));
         return voar(std::unique_ptr<fontes::Fonte>(f), d, r,
                     [f](const voo::Voo&) { return f->acabou(); });
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    if (std::string(c.nome).find("gravado") != std::string::npos &&
        !fs::exists(voo_real("a320-qar.jsonl")))
      continue;
    Voo1 t;
    const Voado v = c.voar(t.diario, t.relogio);
    t.diario->sincronizar();
    const VooDiario d = ler_unico(t.arq);
    ASSERT_FALSE(d.leituras.empty());
    std::istringstream entrada;
    std::ostringstream saida, erro;
    const fs::path arq = t.pasta.caminho() / "voo.replay";
    escrever(arq, exportar_replay(d));
    ASSERT_EQ(replay::principal({arq.string()}, entrada, saida, erro), 0) << erro.str();
    const Json r = Json::parse(saida.str());
    EXPECT_EQ(r["pirep"], v.relatorio);
    EXPECT_EQ(r["estado"], v.estado);
  }
}

// ---- The command-line tool

TEST(FerramentaDiario, ListarEExportar) {
  Exportado e;
  e.t.diario->resposta(e.v.w->chave_diario, Json{{"status", "aprovado"}, {"nota", 98}});
  e.t.diario->sincronizar();
  auto rodar = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    const int st = principal(args, out, err);
    return std::tuple{st, out.str(), err.str()};
  };
  const std::string banco = e.t.arq.string();
  {
    const auto [st, out, err] = rodar({"--banco", banco, "listar"});
    ASSERT_EQ(st, 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
    EXPECT_EQ(out.rfind(std::to_string(e.d.resumo.id) + "\t", 0), 0u) << out;
    for (const char* trecho :
         {"RZV1234", "SBGR → SBRJ", "A20N", "PR-RZA", "-185 fpm", "\t98\t", "aprovado"})
      EXPECT_NE(out.find(trecho), std::string::npos) << trecho << " em " << out;
  }
  const std::string n = std::to_string(e.d.resumo.id);
  for (const char* f : {"gpx", "kml", "csv", "replay"}) {
    SCOPED_TRACE(f);
    const auto [st, out, err] = rodar({"--banco", banco, "exportar", "--voo", n, "--formato", f});
    ASSERT_EQ(st, 0) << err;
    EXPECT_EQ(out, exportar(e.d, *formato_de(f)));
    const fs::path saida = e.t.pasta.caminho() / (std::string("voo.") + f);
    const auto [st2, out2, err2] = rodar(
        {"exportar", "--formato", f, "--voo", n, "--saida", saida.string(), "--banco", banco});
    ASSERT_EQ(st2, 0) << err2;
    EXPECT_TRUE(out2.empty());
    EXPECT_EQ(ler_arquivo(saida), out);
  }
  struct Ruim {
    std::vector<std::string> args;
    const char* mensagem;
  } ruins[] = {
      {{"--banco", banco}, "falta o comando"},
      {{"--banco", banco, "apagar"}, "comando desconhecido: apagar"},
      {{"--banco", banco, "exportar", "--formato", "gpx"}, "exportar pede --voo N"},
      {{"--banco", banco, "exportar", "--voo", n}, "exportar pede --formato"},
      {{"--banco", banco, "exportar", "--voo", n, "--formato", "shp"}, "formato desconhecido: shp"},
      {{"--banco", banco, "exportar", "--voo", "0", "--formato", "gpx"}, "número de voo inválido"},
      {{"--banco", banco, "exportar", "--voo", "999", "--formato", "gpx"}, "não há voo nº 999"},
      {{"--banco", banco, "listar", "--voo", n}, "listar não aceita"},
      {{"--banco", (e.t.pasta.caminho() / "outro.sqlite").string(), "listar"}, "não há diário"},
      {{"--banco"}, "falta o valor de --banco"},
      {{"--depressa", "listar"}, "opção desconhecida: --depressa"},
  };
  for (const auto& r : ruins) {
    SCOPED_TRACE(r.mensagem);
    const auto [st, out, err] = rodar(r.args);
    EXPECT_EQ(st, 2);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(err.rfind("darevuze-diario: ", 0), 0u) << err;
    EXPECT_NE(err.find(r.mensagem), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1);
  }
}

// An export that cannot be written leaves the file the pilot had and says why,
// with a status of 1: a folder where the file should be, a file where its
// folder should be.
TEST(FerramentaDiario, ExportarQueNaoGravaDeixaOQueHavia) {
  Exportado e;
  const std::string n = std::to_string(e.d.resumo.id);
  const fs::path pasta = e.t.pasta.caminho();
  fs::create_directories(pasta / "voo.gpx");
  escrever(pasta / "voo.gpx" / "dentro.txt", "do piloto");
  escrever(pasta / "um-arquivo", "do piloto");
  struct Caso {
    const char* nome;
    fs::path saida;
    fs::path intocado;  // what the pilot had there, and keeps
  } casos[] = {
      {"a folder in the file's place", pasta / "voo.gpx", pasta / "voo.gpx" / "dentro.txt"},
      {"a file in the folder's place", pasta / "um-arquivo" / "voo.gpx", pasta / "um-arquivo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::ostringstream out, err;
    const int st = principal({"--banco", e.t.arq.string(), "exportar", "--voo", n, "--formato",
                              "gpx", "--saida", c.saida.string()},
                             out, err);
    EXPECT_EQ(st, 1);
    EXPECT_TRUE(out.str().empty());
    const std::string esperado =
        "darevuze-diario: não consegui exportar o voo nº " + n + " para " + c.saida.string() + ": ";
    EXPECT_EQ(err.str().rfind(esperado, 0), 0u) << err.str();
    EXPECT_GT(err.str().size(), esperado.size() + 1) << "with the reason";
    EXPECT_EQ(err.str().find('\n'), err.str().size() - 1);
    EXPECT_EQ(ler_arquivo(c.intocado), "do piloto");
  }
}

#ifdef _WIN32
TEST(FerramentaDiario, ExportarComODiscoCheioDeixaOQueHavia) {
  GTEST_SKIP() << "the full disk is a file size limit set by a POSIX shell";
}
#else
// A disk that fills up in the middle of the export, as a size limit on the
// tool's files makes it (a signal-free limit: the write itself fails): the old
// file stays whole, the tool says why and ends with 1, not in terminate.
TEST(FerramentaDiario, ExportarComODiscoCheioDeixaOQueHavia) {
  Exportado e;
  const std::string n = std::to_string(e.d.resumo.id);
  const fs::path pasta = e.t.pasta.caminho();
  // A logbook in a single file: the tool reads it without writing a shared-memory
  // index, which the limit would refuse too.
  const fs::path banco = pasta / "copia.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(e.t.arq.string().c_str(), &db), SQLITE_OK);
    const std::string sql = "VACUUM INTO '" + banco.string() + "'";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ASSERT_EQ(sqlite3_open(banco.string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const fs::path saida = pasta / "voo.csv";
  escrever(saida, "do piloto");
  const std::string texto = exportar(e.d, Formato::csv);
  // At most 4 KiB (ulimit -f counts 512- or 1024-byte blocks, as the shell has it).
  ASSERT_GT(texto.size(), 4096u) << "the export must not fit under the limit";

  const auto [pid, fd] = darevuze::teste::lancar(
      "/bin/sh",
      {"-c", "trap '' XFSZ; ulimit -f 4 && exec \"$0\" \"$@\" 2>&1", DAREVUZE_DIARIO, "--banco",
       banco.string(), "exportar", "--voo", n, "--formato", "csv", "--saida", saida.string()});
  ASSERT_GT(pid, 0);
  const std::string dito = darevuze::teste::ler_tudo(fd);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  ASSERT_TRUE(WIFEXITED(st)) << "ended by signal " << (WIFSIGNALED(st) ? WTERMSIG(st) : 0) << ": "
                             << dito;
  EXPECT_EQ(WEXITSTATUS(st), 1) << dito;
  EXPECT_EQ(dito.rfind("darevuze-diario: não consegui exportar o voo nº " + n + " para " +
                           saida.string() + ": não consegui gravar ",
                       0),
            0u)
      << dito;
  EXPECT_EQ(ler_arquivo(saida), "do piloto");
  EXPECT_TRUE(temporarios(saida).empty()) << "no half-written file is left";
}
#endif

}  // namespace
}  // namespace darevuze::diario::teste
