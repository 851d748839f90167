// Whole test flights through the real loop in virtual time: phases, touchdown
// notice, the injected gap and drop, and a flight resumed after its landing.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apoio.h"
#include "flight/voo.h"

namespace darevuze::voo::teste {
namespace {

namespace fs = std::filesystem;

// Flies the built-in test flight from gate to gate through the worker's real loop, with a virtual
// clock in place of waiting, and compares three views of it: the tracker, the messages queued for
// the window and the requests the local site received. voar() does the flying and returns the
// drained messages with the worker, which stays alive so its tracker can be inspected afterwards.
// Clock, site and resume file belong to the test, so two calls can share them, as the resume test
// does.
const fontes::Coord SBGR{-23.4356, -46.4731};
const fontes::Coord SBRJ{-22.9105, -43.1631};

struct Resultado {
  std::vector<Mensagem> ms;
  std::shared_ptr<Voo> voo;
};

// Flies until `segundos` of virtual time have passed since the start.
Resultado voar(RelogioVirtual& rel, const SiteLocal& site, const fs::path& arq, bool falhas,
               double segundos, std::optional<Json> registro = std::nullopt) {
  auto fila = std::make_shared<FilaMensagens>();
  auto voo = std::make_shared<Voo>(
      site.cliente(), info_exemplo(),
      std::make_unique<fontes::FonteTeste>(SBGR, SBRJ, 24000, 240, falhas, rel), fila,
      std::move(registro), rel, arq);
  const double fim = rel.agora() + segundos;
  // The stop is requested from inside a wait, because virtual time moves there and run() occupies
  // this thread until it ends.
  rel.ao_esperar = [&, v = voo.get()](double) {
    if (rel.agora() >= fim) v->parar.definir();
  };
  voo->run();
  // The hook refers to locals of this function, while the clock outlives the call, so it must be
  // cleared before returning.
  rel.ao_esperar = nullptr;
  return {drenar(*fila), voo};
}

std::vector<std::string> fases(const rastreio::Rastreador& r) {
  // Inside this function the name hides the fs namespace alias.
  std::vector<std::string> fs;
  for (const auto& e : r.eventos)
    if (e.tipo == "fase") fs.push_back(e.texto);
  return fs;
}

// Compared as a whole list, so a phase that is missing, repeated or out of order fails the test.
const std::vector<std::string> FASES_DO_VOO = {"Táxi",     "Decolagem",       "Subida",
                                               "Cruzeiro", "Descida",         "Aproximação",
                                               "Pouso",    "Táxi de chegada", "Chegada"};

// The parameter tells whether the source injects its gap and its drop.
class VooInteiro : public ::testing::TestWithParam<bool> {};

TEST_P(VooInteiro, DoPortaoAoPortao) {
  const bool falhas = GetParam();
  RelogioVirtual rel;
  SiteLocal site(&rel);
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "voo_em_andamento.json";
  // 260 s outlasts the 240 s flight, leaving time for the arrival phase and the last uploads.
  const auto [ms, voo] = voar(rel, site, arq, falhas, 260);
  const auto ls = logs(ms);

  std::lock_guard lk(voo->trava);
  const auto& r = voo->r;
  EXPECT_EQ(fases(r), FASES_DO_VOO);
  EXPECT_TRUE(r.terminou);
  // The faults must not cost points: the expected grade is the same for both parameters.
  EXPECT_EQ(r.nota_prevista(), 100);
  EXPECT_EQ(r.intervalo, 5);
  for (const auto& l : ls) EXPECT_NE(l.rfind("⚠ ", 0), 0u) << l;
  for (const auto& f : FASES_DO_VOO) EXPECT_EQ(std::count(ls.begin(), ls.end(), "• " + f), 1) << f;
  EXPECT_EQ(std::count(ls.begin(), ls.end(), "• Toque com 185 fpm"), 1);

  // The landing notice comes once, with the tracker's rate.
  EXPECT_EQ(contar_tipo(ms, "pouso"), 1);
  EXPECT_EQ(contar(ms, "pouso", 185), 1);

  const auto perdi =
      "Perdi o simulador (simulador sumiu (teste)). O voo continua salvo — tentando reconectar…";
  const auto conectado = "Simulador conectado. Aguardando leituras estáveis…";
  // The drop adds one loss and one reconnection, so the connection line appears twice with faults
  // and once without.
  EXPECT_EQ(std::count(ls.begin(), ls.end(), perdi), falhas ? 1 : 0);
  EXPECT_EQ(std::count(ls.begin(), ls.end(), conectado), falhas ? 2 : 1);
  const int vazias = contar(ms, "sim", "vazio");
  if (falhas) {
    EXPECT_GE(vazias, 5);
    EXPECT_LE(vazias, 6);
  } else {
    EXPECT_EQ(vazias, 0);
  }

  // Everything the site accepted arrived once and in order.
  Json pos = Json::array(), ev = Json::array();
  // Joining the request bodies in order of arrival makes a duplicated or skipped item show up as a
  // wrong length or a mismatch below.
  for (const auto& p : site.pedidos()) {
    for (const auto& x : p.corpo["posicoes"]) pos.push_back(x);
    for (const auto& x : p.corpo["eventos"]) ev.push_back(x);
  }
  // These size checks come first because the loops below index the tracker's lists by position in
  // what was sent.
  ASSERT_EQ(pos.size(), static_cast<size_t>(voo->enviados_pos));
  ASSERT_EQ(ev.size(), static_cast<size_t>(voo->enviados_ev));
  for (size_t i = 0; i < pos.size(); ++i) EXPECT_EQ(pos[i], rastreio::para_json(r.posicoes[i]));
  for (size_t i = 0; i < ev.size(); ++i) EXPECT_EQ(ev[i], rastreio::para_json(r.eventos[i]));

  // The final save must already hold the tracker's last state, with nothing changed after it.
  EXPECT_EQ(Json::parse(ler_arquivo(arq))["rastreador"], r.para_dict());
}

INSTANTIATE_TEST_SUITE_P(Voo, VooInteiro, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "falhas" : "padrao"; });

// A touchdown already in the record silences the landing notice of a resumed flight, even though
// its source flies the whole route again.
TEST(VooRetomado, ComToqueJaRegistradoNaoAvisaPouso) {
  RelogioVirtual rel;
  SiteLocal site(&rel);
  PastaTemporaria pasta;
  const fs::path arq = pasta.caminho() / "voo_em_andamento.json";
  // Stopped during the landing run, after the touchdown.
  const auto primeiro = voar(rel, site, arq, false, 215);
  ASSERT_EQ(contar(primeiro.ms, "pouso", 185), 1);
  const Json reg = Json::parse(ler_arquivo(arq));
  ASSERT_EQ(reg["rastreador"]["toque_fpm"], 185);

  // The new source starts at the gate again: another takeoff and touchdown.
  const auto segundo = voar(rel, site, arq, false, 260, reg);
  EXPECT_EQ(contar_tipo(segundo.ms, "pouso"), 0);
  std::lock_guard lk(segundo.voo->trava);
  // The rate from the record survives the second landing, and the 5 s spacing of the test flight
  // survives the resume.
  EXPECT_EQ(segundo.voo->r.toque_fpm, 185);
  EXPECT_EQ(segundo.voo->r.intervalo, 5);
  const auto ls = logs(segundo.ms);
  // Only the notice is withheld; the touchdown line still appears once among the second run's log
  // messages.
  EXPECT_EQ(std::count(ls.begin(), ls.end(), "• Toque com 185 fpm"), 1);
}

}  // namespace
}  // namespace darevuze::voo::teste
