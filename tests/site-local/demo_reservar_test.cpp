// The demo's first pilot sees every case of the booking page and the trip
// planner on a new database, whatever the time of day the demo starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "site_local_teste.h"
#include "tools/site-local/tempo_local.h"

namespace darevuze::site_local::teste {
namespace {

// Runs one test of the booking page and trip planner at seven starting hours of the day. Each Hora
// sets the virtual clock before the base fixture's set-up runs, so the demo data is built around
// that hour. The test then signs in as the first pilot, reads the day's flights once, collects in
// flags and sets which cases turned up, and checks them at the end. The planner part reuses the
// same session and clock.
struct Hora {
  const char* nome;
  int minutos;            // Brasília time the demo starts at
  bool ja_voou_e_fechou;  // some of today's flights have flown and closed by then
};

void PrintTo(const Hora& h, std::ostream* os) {
  *os << h.nome;
}

class Demo : public SiteLocalTeste, public ::testing::WithParamInterface<Hora> {
 protected:
  // The clock must move before the base SetUp runs. For example, 30 minutes gives (30 - 720) * 60
  // = -41400 s, which is 00:30 of the same day.
  void SetUp() override {
    // MEIO_DIA_BRASILIA is 12:00; the database is created at the chosen time.
    relogio.definir(MEIO_DIA_BRASILIA + (GetParam().minutos - 12 * 60) * 60.0);
    SiteLocalTeste::SetUp();
  }
};

TEST_P(Demo, PaginaDeReservasMostraTodosOsCasos) {
  const auto s = ziv001();
  const auto p = site::perfil(s);
  // Bookable means both free and flown with a type in the pilot's profile; a free flight of
  // another type counts as patente_maior below.
  auto pode = [&](const site::VooHorario& v) {
    return v.situacao == "livre" &&
           std::find(p.tipos.begin(), p.tipos.end(), v.icao_tipo) != p.tipos.end();
  };
  const auto voos = site::voos_dia(s);
  std::set<std::string> situacoes;
  bool tambem_com = false, reservado_por = false, patente_maior = false, noturno = false,
       proxima = false;
  std::map<std::string, std::vector<site::VooHorario>> por_voo;
  for (const auto& v : voos) {
    situacoes.insert(v.situacao);
    const bool outro = v.piloto && !v.piloto->empty();
    tambem_com = tambem_com || (v.situacao == "reservado" && outro);
    reservado_por = reservado_por || (pode(v) && outro);
    patente_maior = patente_maior || (v.situacao == "livre" && !pode(v));
    noturno = noturno || v.partida_local < "05:00";
    proxima = proxima || v.proxima;
    // The date is part of the key, so the same flight number on two days is not merged into one
    // flight.
    if (v.pernas > 1) por_voo[v.numero + " " + v.data_voo].push_back(v);
  }
  bool inteiro_livre = false, inteiro_com_trecho_fechado = false;
  for (const auto& [numero, pernas] : por_voo) {
    const auto livres = std::count_if(pernas.begin(), pernas.end(), pode);
    // Compared with the leg count the flight declares, not with the legs listed, so a flight with
    // a leg missing from the page does not pass as whole.
    inteiro_livre = inteiro_livre || livres == pernas.front().pernas;
    inteiro_com_trecho_fechado =
        inteiro_com_trecho_fechado || (livres > 0 && livres < pernas.front().pernas);
  }
  // Only presence is checked: other situations may appear too, even at the hours before any flight
  // has closed.
  std::set<std::string> esperadas = {"livre", "reservado"};
  if (GetParam().ja_voou_e_fechou) esperadas.insert({"voado", "encerrado"});
  for (const auto& e : esperadas) EXPECT_TRUE(situacoes.count(e)) << e;
  EXPECT_TRUE(tambem_com) << "a flight the pilot holds that someone else holds too";
  EXPECT_TRUE(reservado_por) << "a free flight someone else holds";
  EXPECT_TRUE(patente_maior);
  EXPECT_TRUE(noturno);
  EXPECT_TRUE(proxima);
  EXPECT_TRUE(inteiro_livre) << "a multi-leg flight bookable whole";
  EXPECT_TRUE(inteiro_com_trecho_fechado) << "a multi-leg flight with one leg closed to the pilot";

  // The planner searches today in Brasília.
  const std::string hoje = texto_data(dia_brasilia(relogio.agora()));
  std::set<std::string> tipos_viagem;
  for (const auto& [o, d] : std::vector<std::pair<std::string, std::string>>{
           {"SBSP", "SBRJ"}, {"SBKP", "SBPA"}, {"SBGR", "SBSV"}, {"SBFL", "SBFZ"}})
    for (const auto& v : site::conexoes(s, o, d, hoje))
      tipos_viagem.insert(v.trechos.size() == 1 ? "direto"
                          : v.conexoes == 0     ? "com escala"
                                                : std::to_string(v.conexoes) + " troca(s)");
  // Exact equality, so a missing kind fails and so does an extra one such as "3 troca(s)".
  EXPECT_EQ(tipos_viagem,
            (std::set<std::string>{"direto", "com escala", "1 troca(s)", "2 troca(s)"}));
}

INSTANTIATE_TEST_SUITE_P(
    Horas, Demo,
    ::testing::Values(Hora{"meia_noite_e_meia", 30, false}, Hora{"madrugada", 3 * 60, false},
                      Hora{"manha", 9 * 60, true}, Hora{"meio_dia", 12 * 60, true},
                      Hora{"fim_da_tarde", 16 * 60 + 30, true}, Hora{"dezoito", 18 * 60, true},
                      Hora{"noite", 22 * 60 + 30, true}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace darevuze::site_local::teste
