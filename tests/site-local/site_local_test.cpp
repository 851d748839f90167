/*
 * Runs the client calls of the site namespace against a local site server and checks what comes
 * back over HTTP. The SiteLocalTeste fixture gives each test the server, a virtual clock that
 * starts at noon in Brasília on 7 March 2025, ready sign-ins for a few pilots, and erro_de and cru
 * to catch refusals or send raw requests. A typical test signs in, reads the profile and
 * timetable, picks rows by their properties, acts on them, then reads the state back through other
 * calls. Flights add an order: a leg is booked, started, fed with positions and at last finished
 * or cancelled. The expected values lean on the seeded pilots, timetable, history and weather.
 */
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

using site::ErroSite;
using site::VooHorario;

// Dates are compared as text, so these must keep the year-month-day form the server sends. They
// are tied to the fixture's clock: a test that moves it by a day finds the timetable's own day at
// AMANHA.
const std::string HOJE = "2025-03-07";
const std::string AMANHA = "2025-03-08";

// Answers whether the pilot's rank covers an aircraft type. The timetable's situacao does not take
// rank into account, so callers need this test beside it.
bool tem_tipo(const site::Perfil& p, const std::string& tipo) {
  return std::find(p.tipos.begin(), p.tipos.end(), tipo) != p.tipos.end();
}

// Free rows the pilot may fly, in timetable order.
std::vector<VooHorario> reservaveis(const site::Site& s) {
  // Both calls go to the server each time, so the result is a snapshot: rows booked afterwards
  // stay in the vector although the server no longer calls them free.
  const auto p = site::perfil(s);
  std::vector<VooHorario> r;
  for (const auto& v : site::voos_dia(s))
    if (v.situacao == "livre" && tem_tipo(p, v.icao_tipo)) r.push_back(v);
  return r;
}

// Number, leg and date together name one row. The legs of a flight share its number, and a flight
// number can come back on another date, so none of the three can be dropped.
site::ItemReserva item(const VooHorario& v) {
  return {v.numero, v.perna, v.data_voo};
}

// Finds a row by the same three values that a booking uses. The result points into the caller's
// vector, so it lives only as long as that vector; with a temporary list it must be used within
// the same expression. It is null when no row matches.
const VooHorario* achar(const std::vector<VooHorario>& voos, const std::string& numero,
                        long long perna, const std::string& data) {
  for (const auto& v : voos)
    if (v.numero == numero && v.perna == perna && v.data_voo == data) return &v;
  return nullptr;
}

// Never throws, so a bad answer fails an expectation and not the whole test. No response gives a
// null value and an unparsable body gives nlohmann's discarded value; neither is an object, which
// is what the caller checks first.
Json erro_json(const httplib::Result& r) {
  if (!r) return Json();
  return Json::parse(r->body, nullptr, false);
}

// --- Sign-in and keys -------------------------------------------------------

TEST_F(SiteLocalTeste, EntrarPorCodigoOuEmailEmQualquerCaixa) {
  struct Caso {
    std::string login, senha;
    bool aceita;
  };
  // The accepted rows vary only the form of the login: lower case, spaces around it, or the e-mail
  // in either case. The refused rows each break one thing: a longer password, an empty one, an
  // unknown code and an empty login.
  const std::vector<Caso> casos = {
      {PILOTO_NOVO, SENHA_NOVO, true},
      {"ziv050", SENHA_NOVO, true},
      {"  ZIV050  ", SENHA_NOVO, true},
      {"ziv050@razurad.local", SENHA_NOVO, true},
      {"ZIV050@RAZURAD.LOCAL", SENHA_NOVO, true},
      {PILOTO_NOVO, SENHA_NOVO + "x", false},
      {PILOTO_NOVO, "", false},
      {"ZIV999", SENHA_NOVO, false},
      {"", SENHA_NOVO, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE("login '" + c.login + "'");
    if (c.aceita) {
      const std::string chave = site::entrar(sem_chave(), c.login, c.senha);
      EXPECT_EQ(chave.size(), 64u);
      // The key is used at once to read the profile, which shows that it opens the right account
      // whichever form of login was typed.
      EXPECT_EQ(site::perfil(site::Site(url(), chave)).piloto.codigo, PILOTO_NOVO);
    } else {
      auto e = erro_de([&] { site::entrar(sem_chave(), c.login, c.senha); });
      EXPECT_EQ(e.codigo, 401);
      // A wrong password and an unknown login must give the very same text, so the answer does not
      // tell which of the two was wrong.
      EXPECT_EQ(std::string(e.what()), "Código/e-mail ou senha incorretos.");
    }
  }
}

TEST_F(SiteLocalTeste, CadaEntradaDaUmaChaveNovaETodasValem) {
  // Two sign-ins in a row must not share or replace a key: the first one is still used after the
  // second exists, as when a pilot has two windows open.
  const std::string a = site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO);
  const std::string b = site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO);
  EXPECT_NE(a, b);
  EXPECT_EQ(site::perfil(site::Site(url(), a)).piloto.codigo, PILOTO_NOVO);
  EXPECT_EQ(site::perfil(site::Site(url(), b)).piloto.codigo, PILOTO_NOVO);
}

TEST_F(SiteLocalTeste, PedidosSemChaveValidaRecebem401ComMensagem) {
  // Several paths name record 1, and the POST calls get an empty object that would be refused as
  // malformed with a valid key. Expecting 401 throughout therefore also fixes the order: the key
  // is checked before the record is looked up or the body is read.
  const std::vector<std::pair<std::string, std::string>> caminhos = {
      {"GET", "/api/acars/eu"},
      {"GET", "/api/aeroportos"},
      {"GET", "/api/acars/voos"},
      {"GET", "/api/acars/historico"},
      {"GET", "/api/acars/historico/1"},
      {"GET", "/api/acars/estatisticas"},
      {"GET", "/api/acars/briefing/1"},
      {"DELETE", "/api/acars/reservas/1"},
      {"POST", "/api/acars/iniciar"},
      {"POST", "/api/acars/1/posicao"},
      {"POST", "/api/acars/1/finalizar"},
      {"POST", "/api/acars/1/cancelar"},
      {"POST", "/api/acars/simbrief"},
      {"POST", "/api/acars/reservas/lote"},
      {"GET", "/api/conexoes?origem=SBGR&destino=SBSV&data=2025-03-07"},
  };
  // Covers no key, a key of the wrong length and an unknown one of 64 characters, the length of a
  // real key, so that length alone is not enough to be let in.
  for (const std::string& chave :
       std::vector<std::string>{"", "chave-inventada", std::string(64, 'a')}) {
    for (const auto& [metodo, caminho] : caminhos) {
      SCOPED_TRACE(metodo + " " + caminho + " chave '" + chave + "'");
      const site::Site s(url(), chave);
      auto e = erro_de([&] {
        // Only POST carries a body here; GET and DELETE are sent without one.
        s.chamar(metodo, caminho,
                 metodo == "POST" ? std::optional<Json>(Json::object()) : std::nullopt);
      });
      EXPECT_EQ(e.codigo, 401);
      EXPECT_EQ(std::string(e.what()), "Chave de acesso inválida ou expirada. Entre de novo.");
    }
  }
}

TEST_F(SiteLocalTeste, NovaSenhaRevogaAsChavesAntigas) {
  const auto antes = novo();
  // Calls the server object directly, not over HTTP. The code is given in lower case, yet it must
  // reach the existing ZIV050 account and change its password, not open a second account.
  servidor->companhia().definir_piloto("ziv050", "outra-senha-50");
  // The key was obtained with the old password and worked until then, so the 401 comes from the
  // change of password alone.
  EXPECT_EQ(erro_de([&] { site::perfil(antes); }).codigo, 401);
  EXPECT_EQ(erro_de([&] { site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO); }).codigo, 401);
  EXPECT_EQ(site::perfil(como(PILOTO_NOVO, "outra-senha-50")).piloto.codigo, PILOTO_NOVO);
}

TEST_F(SiteLocalTeste, DefinirPilotoRecusaCodigoOuSenhaRuins) {
  // The first four pairs have a good password and a bad code: too short, two digits, five digits,
  // and digits where letters belong. The last pair turns it round, a good code with a password of
  // five characters, so each refusal has a single cause.
  for (const auto& [codigo, senha] :
       std::vector<std::pair<std::string, std::string>>{{"Z1", "senha-boa-1"},
                                                        {"ZIV01", "senha-boa-1"},
                                                        {"ZIV00001", "senha-boa-1"},
                                                        {"12V001", "senha-boa-1"},
                                                        {"ZIV003", "curta"}}) {
    SCOPED_TRACE(codigo + ":" + senha);
    // The call is made in the test's own process, so the refusal arrives as a C++ exception and
    // not as an HTTP status.
    EXPECT_THROW(servidor->companhia().definir_piloto(codigo, senha), std::invalid_argument);
  }
}

// --- Profile and airports ---------------------------------------------------

TEST_F(SiteLocalTeste, PerfisDasPatentes) {
  struct Caso {
    std::string nome;
    site::Site s;
    std::string patente;
    std::optional<std::string> proxima;
    std::set<std::string> tipos;
  };
  // A missing proxima stands for the top rank, which has nothing above it. The type sets grow with
  // rank, and other tests rely on this: ZIV002 may fly every type in the timetable, while the new
  // pilot has only two.
  const std::vector<Caso> casos = {
      {"ZIV001", ziv001(), "Copiloto", "Comandante", {"C408", "AT76", "A20N"}},
      {"ZIV002", ziv002(), "Comandante Sênior", std::nullopt, {"C408", "AT76", "A20N", "B38M"}},
      {"novo", novo(), "Copiloto Júnior", "Copiloto", {"C408", "AT76"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto p = site::perfil(c.s);
    EXPECT_EQ(p.patente, c.patente);
    // Presence is compared on its own because the block below is skipped when either side is
    // missing; without this line, a next rank that vanished would go unnoticed.
    EXPECT_EQ(p.proxima_patente.has_value(), c.proxima.has_value());
    if (p.proxima_patente && c.proxima) {
      EXPECT_EQ(p.proxima_patente->nome, *c.proxima);
      // The next rank must still lie ahead: if the pilot already had its hours, the profile should
      // have shown that rank as the current one.
      EXPECT_GT(p.proxima_patente->horas, p.horas);
      // Whole hours go as whole numbers: the window shows them as sent ("150", not "150.0").
      EXPECT_TRUE(p.bruto["proxima_patente"]["horas"].is_number_integer())
          << p.bruto["proxima_patente"].dump();
    }
    // Compared as a set, since the order in which the types arrive does not matter.
    EXPECT_EQ(std::set<std::string>(p.tipos.begin(), p.tipos.end()), c.tipos);
    EXPECT_EQ(p.antecedencia_min, 30);
    EXPECT_EQ(p.max_reservas, 5);
    EXPECT_FALSE(p.voo_aberto.has_value());
    // The count of approved flights is the history's.
    long long aprovados = 0;
    // Each comparison adds 1 or 0, so the sum is the number of approved rows; pending and failed
    // flights are left out.
    for (const auto& h : site::historico(c.s)) aprovados += h.status == "aprovado";
    EXPECT_EQ(p.voos_aprovados, Json(aprovados));
  }
}

TEST_F(SiteLocalTeste, ReservasDoPerfilBatemComOHorario) {
  const auto s = ziv001();
  const auto p = site::perfil(s);
  ASSERT_EQ(p.reservas.size(), 2u);
  // At least one seeded booking must be a leg of a flight with several legs, or the leg number
  // would not be put to the test below.
  EXPECT_TRUE(std::any_of(p.reservas.begin(), p.reservas.end(),
                          [](const auto& r) { return r.pernas > 1 && r.perna.has_value(); }));
  const auto voos = site::voos_dia(s);
  for (const auto& r : p.reservas) {
    SCOPED_TRACE(r.numero);
    EXPECT_NE(r.numero.find("ZAV"), std::string::npos);
    // A booking may come without a leg number. Leg 1 is then meant, the number the timetable gives
    // to the first or only leg.
    const auto* v = achar(voos, r.numero, r.perna.value_or(1), r.data_voo);
    // Has to be a fatal check, because the lines after it read through the pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->situacao, "reservado");
    EXPECT_EQ(v->origem, r.origem);
    EXPECT_EQ(v->destino, r.destino);
    EXPECT_EQ(v->partida_local, r.partida_local);
    // The UTC departure is read from the raw JSON of the row and compared with the booking's own
    // field, so both answers must write the time in the same form.
    EXPECT_EQ(v->bruto["partida_utc"], r.partida_utc);
    EXPECT_EQ(v->matricula, r.matricula);
    EXPECT_EQ(v->duracao_min, r.duracao_min);
    // Local time is UTC minus three hours.
    auto utc = ler_utc_texto(r.partida_utc);
    ASSERT_TRUE(utc);
    EXPECT_EQ(hhmm_brasilia(*utc), r.partida_local);
  }
}

TEST_F(SiteLocalTeste, AeroportosSemeadosComCidadesECoordenadas) {
  const auto lista = site::aeroportos(ziv001());
  EXPECT_GE(lista.size(), 10u);
  std::set<std::string> codigos;
  for (const auto& a : lista) {
    SCOPED_TRACE(a.icao);
    // The insert reports false for a code already in the set, so a repeated airport fails here.
    EXPECT_TRUE(codigos.insert(a.icao).second);
    EXPECT_EQ(a.icao.substr(0, 2), "SB");
    EXPECT_FALSE(a.cidade.empty());
    // Brazil lies between these parallels and meridians.
    EXPECT_TRUE(a.lat > -34 && a.lat < 6);
    EXPECT_TRUE(a.lon > -74 && a.lon < -34);
  }
  auto gru =
      std::find_if(lista.begin(), lista.end(), [](const auto& a) { return a.icao == "SBGR"; });
  ASSERT_NE(gru, lista.end());
  EXPECT_EQ(gru->cidade, "Guarulhos");
  // The tolerance of 0.05 degrees is about 3 nautical miles in latitude: loose enough for rounded
  // coordinates, tight enough to catch a swapped airport.
  EXPECT_NEAR(gru->lat, -23.43, 0.05);
  EXPECT_NEAR(gru->lon, -46.47, 0.05);
}

TEST_F(SiteLocalTeste, UsuarioSimbriefGuardadoAparadoOuApagado) {
  const auto s = novo();
  site::salvar_simbrief(s, " piloto.cinquenta ");
  EXPECT_EQ(site::perfil(s).simbrief_usuario, "piloto.cinquenta");
  // An empty name erases the stored one. The profile must then carry no value at all, which is
  // different from carrying an empty text.
  site::salvar_simbrief(s, "");
  EXPECT_FALSE(site::perfil(s).simbrief_usuario.has_value());
}

// --- Timetable --------------------------------------------------------------

TEST_F(SiteLocalTeste, HorarioDoDiaComTodasAsSituacoesETipos) {
  const auto s = ziv001();
  const auto p = site::perfil(s);
  const auto voos = site::voos_dia(s);
  std::set<std::string> situacoes, tipos;
  bool outro_piloto = false, patente_maior = false;
  for (const auto& v : voos) {
    SCOPED_TRACE(v.numero + " " + std::to_string(v.perna) + " " + v.data_voo);
    situacoes.insert(v.situacao);
    tipos.insert(v.icao_tipo);
    outro_piloto = outro_piloto || v.piloto == "Marina Duarte";
    // A row can be free and still out of this pilot's reach, because situacao tells nothing about
    // rank. The timetable must contain such a row, as the refusal tests pick one.
    patente_maior = patente_maior || (v.situacao == "livre" && !tem_tipo(p, v.icao_tipo));
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(v.numero.rfind("ZAV", 0), 0u);
    EXPECT_EQ(v.data_voo, v.proxima ? AMANHA : HOJE);
    // The route of the whole flight is sent only where there is more than one leg to show.
    EXPECT_EQ(v.rota_voo.has_value(), v.pernas > 1);
    // A row has a single situacao, so a booked or flown one cannot also say whether booking has
    // closed. The cutoff is checked on free and closed rows only.
    if (v.situacao == "livre" || v.situacao == "encerrado") {
      auto partida = ler_utc_texto(v.bruto["partida_utc"].get<std::string>());
      ASSERT_TRUE(partida);
      // Booking closes 30 minutes before departure, the antecedencia_min of the profile. With the
      // clock at 12:00, a 12:29 departure is 1740 seconds away and must be closed; one at 12:30 is
      // 1800 seconds away and must still be free.
      EXPECT_EQ(v.situacao == "encerrado", *partida - MEIO_DIA_BRASILIA < 30 * 60);
    }
  }
  EXPECT_EQ(situacoes, (std::set<std::string>{"livre", "reservado", "voado", "encerrado"}));
  EXPECT_EQ(tipos, (std::set<std::string>{"C408", "AT76", "A20N", "B38M"}));
  EXPECT_TRUE(outro_piloto);
  EXPECT_TRUE(patente_maior);
}

TEST_F(SiteLocalTeste, ProximaMadrugadaSoComVoosNoturnos) {
  const auto voos = site::voos_dia(ziv001());
  // Flights of a number share the first leg's night mark.
  std::map<std::string, std::string> primeira_partida;
  // Number and date form the key because the same number can appear today and again in the coming
  // early morning. The map is filled in a pass of its own, before the checks that look legs up in
  // it.
  for (const auto& v : voos)
    if (v.perna == 1) primeira_partida[v.numero + v.data_voo] = v.partida_local;
  int noturnos = 0;
  bool viu_proxima = false;
  for (const auto& v : voos) {
    SCOPED_TRACE(v.numero + " " + v.data_voo);
    if (v.proxima) {
      ++noturnos;
      // Comparing text works because the times are zero-padded. The first leg decides for the
      // whole flight: if it leaves at 03:50, a second leg at 05:20 still belongs among the night
      // rows.
      EXPECT_LT(primeira_partida[v.numero + v.data_voo], "05:00");
      viu_proxima = true;
    } else {
      // After the first row of the next day no row of the current day may follow, so the night
      // rows form one block at the end.
      EXPECT_FALSE(viu_proxima) << "as linhas da próxima madrugada vêm por último";
    }
  }
  EXPECT_GT(noturnos, 0);
}

TEST_F(SiteLocalTeste, HorarioSegueAViradaDoDia) {
  const auto s = ziv001();
  const auto antes = site::voos_dia(s);
  const auto reservas = site::perfil(s).reservas;
  // Copies of the night rows are kept, so they can be compared with a timetable fetched after the
  // clock has moved.
  std::vector<VooHorario> madrugada;
  for (const auto& v : antes)
    if (v.proxima) madrugada.push_back(v);
  ASSERT_FALSE(madrugada.empty());

  // Moves the virtual clock to noon on 8 March without any waiting. The same key goes on being
  // used, so it has to outlive that day.
  relogio.avancar(24 * 3600);
  const auto depois = site::voos_dia(s);
  for (const auto& v : depois) EXPECT_EQ(v.data_voo, v.proxima ? "2025-03-09" : AMANHA);
  // Yesterday's early-morning rows are today's rows now, the same flights.
  for (const auto& m : madrugada) {
    SCOPED_TRACE(m.numero);
    const auto* v = achar(depois, m.numero, m.perna, m.data_voo);
    ASSERT_NE(v, nullptr);
    // The date of the row is the same as before; only its place changes, from the coming early
    // morning to the current day.
    EXPECT_FALSE(v->proxima);
    EXPECT_EQ(v->partida_local, m.partida_local);
  }
  // The turn of the day by itself must neither drop nor add bookings.
  EXPECT_EQ(site::perfil(s).reservas.size(), reservas.size());
}

// --- Bookings ---------------------------------------------------------------

TEST_F(SiteLocalTeste, ReservarECancelarUmTrecho) {
  const auto s = novo();
  const auto livres = reservaveis(s);
  // A row nobody holds yet, so the other pilots' view names this one.
  auto it = std::find_if(livres.begin(), livres.end(), [](const auto& v) { return !v.piloto; });
  ASSERT_NE(it, livres.end());
  const auto alvo = *it;
  site::reservar_lote(s, {item(alvo)});

  auto p = site::perfil(s);
  // The new pilot starts with no bookings, so the only one in the list must be the one just made.
  ASSERT_EQ(p.reservas.size(), 1u);
  const auto r = p.reservas.front();
  EXPECT_EQ(r.numero, alvo.numero);
  EXPECT_EQ(r.data_voo, alvo.data_voo);
  EXPECT_EQ(r.origem, alvo.origem);
  EXPECT_EQ(r.destino, alvo.destino);
  EXPECT_EQ(r.cidade_origem, alvo.cidade_origem);
  EXPECT_EQ(r.icao_tipo, alvo.icao_tipo);
  EXPECT_EQ(achar(site::voos_dia(s), alvo.numero, alvo.perna, alvo.data_voo)->situacao,
            "reservado");
  // The other pilots see who holds it.
  EXPECT_EQ(achar(site::voos_dia(ziv002()), alvo.numero, alvo.perna, alvo.data_voo)->piloto,
            "Piloto ZIV050");

  site::cancelar_reserva(s, r.id);
  EXPECT_TRUE(site::perfil(s).reservas.empty());
  // After the cancellation the row must be open again, not merely gone from the profile.
  EXPECT_EQ(achar(site::voos_dia(s), alvo.numero, alvo.perna, alvo.data_voo)->situacao, "livre");
  // The booking no longer exists, so cancelling it twice gives 404 and not a silent success.
  EXPECT_EQ(erro_de([&] { site::cancelar_reserva(s, r.id); }).codigo, 404);
}

TEST_F(SiteLocalTeste, ReservarOVooInteiroDeVariasPernas) {
  const auto s = ziv002();
  const auto antes = site::perfil(s).reservas.size();
  // Groups the bookable legs by flight. Number and date are joined in the key, so the same number
  // on two dates stays two flights.
  std::map<std::string, std::vector<VooHorario>> por_voo;
  for (const auto& v : reservaveis(s))
    if (v.pernas > 1) por_voo[v.numero + v.data_voo].push_back(v);
  auto inteiro = std::find_if(por_voo.begin(), por_voo.end(), [](const auto& kv) {
    // A flight counts as whole only if every leg is bookable. One with three legs, of which the
    // first has already closed, leaves two rows in its group and is passed over.
    return kv.second.size() == static_cast<std::size_t>(kv.second.front().pernas);
  });
  ASSERT_NE(inteiro, por_voo.end());
  std::vector<site::ItemReserva> itens;
  for (const auto& v : inteiro->second) itens.push_back(item(v));
  site::reservar_lote(s, itens);
  // All legs go in one request and each becomes a booking of its own, so a flight with three legs
  // uses three of the five places.
  EXPECT_EQ(site::perfil(s).reservas.size(), antes + itens.size());
}

TEST_F(SiteLocalTeste, RecusasDeReservaNaoGuardamNada) {
  const auto s = novo();
  const auto p = site::perfil(s);
  const auto voos = site::voos_dia(s);
  // Gives back a copy of the first row that meets the condition. The rows are searched for and not
  // named, so the test does not hang on particular flight numbers.
  auto primeiro = [&](auto pred) {
    auto it = std::find_if(voos.begin(), voos.end(), pred);
    EXPECT_NE(it, voos.end());
    return *it;
  };
  const auto acima = primeiro(
      [&](const VooHorario& v) { return v.situacao == "livre" && !tem_tipo(p, v.icao_tipo); });
  const auto fechado = primeiro([&](const VooHorario& v) { return v.situacao == "encerrado"; });
  const auto livre = primeiro(
      [&](const VooHorario& v) { return v.situacao == "livre" && tem_tipo(p, v.icao_tipo); });
  // The second bookable row; livre is the first, because both searches follow timetable order. It
  // would be accepted on its own, so when a batch holding it is refused, the cause is the other
  // item.
  const auto outro_livre = reservaveis(s).at(1);

  struct Caso {
    std::string nome;
    std::vector<site::ItemReserva> itens;
    int codigo;
  };
  // The codes follow the kind of refusal: 403 for rank, 409 for a row whose state forbids booking,
  // 404 for a flight, leg or date not in the timetable, and 400 for a batch that is wrong in
  // itself, repeated or empty.
  const std::vector<Caso> casos = {
      {"patente", {item(acima)}, 403},
      {"encerrado", {item(fechado)}, 409},
      {"fora do horário", {{"ZAV9999", 1, HOJE}}, 404},
      {"perna que não existe", {{livre.numero, 9, livre.data_voo}}, 404},
      {"outro dia", {{livre.numero, livre.perna, "2024-01-01"}}, 404},
      {"repetido", {item(livre), item(livre)}, 400},
      // One bad item refuses the whole batch.
      {"lote com um ruim", {item(outro_livre), item(acima)}, 403},
      {"vazio", {}, 400},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto e = erro_de([&] { site::reservar_lote(s, c.itens); });
    EXPECT_EQ(e.codigo, c.codigo);
    EXPECT_FALSE(std::string(e.what()).empty());
    // Checked after every case, so a batch stored in part is pinned to the case that caused it.
    EXPECT_TRUE(site::perfil(s).reservas.empty());
  }
  // The row used in the refused cases is accepted here, which shows that those refusals left no
  // trace on it. The second attempt then meets the pilot's own booking.
  site::reservar_lote(s, {item(livre)});
  auto e = erro_de([&] { site::reservar_lote(s, {item(livre)}); });
  EXPECT_EQ(e.codigo, 409);
  // The leg is named only when the flight has several: leg 2 adds " trecho 2" before the full
  // stop, while a flight with one leg is named by its number alone.
  EXPECT_EQ(std::string(e.what()),
            "Você já reservou o " + livre.numero +
                (livre.pernas > 1 ? " trecho " + std::to_string(livre.perna) : "") + ".");
}

TEST_F(SiteLocalTeste, LimiteDeReservasValeParaOLoteInteiro) {
  const auto s = ziv002();
  const auto ja = site::perfil(s).reservas.size();
  const auto livres = reservaveis(s);
  // The test needs enough rows to reach five bookings plus one more. With one booking already
  // held, that means four rows and a fifth to go over the limit.
  ASSERT_GE(livres.size() + ja, 6u);
  std::vector<site::ItemReserva> ate_o_limite;
  // Adding on the left avoids the unsigned subtraction 5 - ja, which would wrap round if ja were
  // larger. With ja at 1, i runs from 0 to 3 and four rows are picked.
  for (std::size_t i = 0; i + ja < 5; ++i) ate_o_limite.push_back(item(livres[i]));
  // Too many at once: nothing is booked.
  auto demais = ate_o_limite;
  // The size of the chosen list is also the index of the first row not in it, so this is a fresh
  // row and the batch is refused for its size, not for a repeat.
  demais.push_back(item(livres[ate_o_limite.size()]));
  EXPECT_EQ(erro_de([&] { site::reservar_lote(s, demais); }).codigo, 409);
  EXPECT_EQ(site::perfil(s).reservas.size(), ja);

  site::reservar_lote(s, ate_o_limite);
  EXPECT_EQ(site::perfil(s).reservas.size(), 5u);
  // The same extra row is now sent alone. It is refused because the pilot already holds five, so
  // the limit counts stored bookings as well as the size of the batch.
  auto e = erro_de([&] { site::reservar_lote(s, {item(livres[ate_o_limite.size()])}); });
  EXPECT_EQ(e.codigo, 409);
  EXPECT_NE(std::string(e.what()).find("5"), std::string::npos);
}

TEST_F(SiteLocalTeste, NaoSeCancelaReservaDeOutroPiloto) {
  // The id is copied out with auto because the profile is a temporary and is gone at the end of
  // this line.
  const auto dele = site::perfil(ziv001()).reservas.front().id;
  // Another pilot's booking gets the same 404 as one that does not exist, so the answer does not
  // reveal that the id is in use.
  EXPECT_EQ(erro_de([&] { site::cancelar_reserva(ziv002(), dele); }).codigo, 404);
  EXPECT_EQ(site::perfil(ziv001()).reservas.size(), 2u);
}

// --- Trip search ------------------------------------------------------------

int minutos_do_dia(const std::string& hhmm) {
  // Expects exactly HH:MM with leading zeros, since the positions are fixed: "07:35" gives 7 * 60
  // + 35 = 455.
  return std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2));
}

TEST_F(SiteLocalTeste, ViagensDiretasComEscalaEComConexoes) {
  const auto s = ziv002();
  struct Caso {
    std::string origem, destino;
    long long conexoes;  // a trip with this many changes must be among the results
    std::size_t min_trechos;
  };
  // The number of changes and the number of legs are separate: staying on one flight through its
  // stops costs no change. The second case therefore has at least three legs with none, while the
  // last has at least three legs with two changes.
  const std::vector<Caso> casos = {
      {"SBSP", "SBRJ", 0, 1},  // direct
      {"SBKP", "SBPA", 0, 3},  // one flight with two stops
      {"SBGR", "SBSV", 1, 2},
      {"SBFL", "SBFZ", 2, 3},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.origem + " -> " + c.destino);
    const auto viagens = site::conexoes(s, c.origem, c.destino, HOJE);
    ASSERT_FALSE(viagens.empty());
    bool achou = false;
    for (const auto& v : viagens) {
      ASSERT_FALSE(v.trechos.empty());
      // Only one of the trips has to fit the case; the checks below hold for each trip found.
      achou = achou || (v.conexoes == c.conexoes && v.trechos.size() >= c.min_trechos);
      EXPECT_EQ(v.trechos.front().origem, c.origem);
      EXPECT_EQ(v.trechos.back().destino, c.destino);
      EXPECT_EQ(v.partida, v.trechos.front().partida_local);
      EXPECT_EQ(v.chegada, v.trechos.back().chegada_local);
      EXPECT_GT(v.minutos, 0);
      bool todos_livres = true;
      long long trocas = 0;
      // Starts with the origin already visited, so a trip that returns to where it began fails in
      // the same way as one that passes twice through a stop.
      std::set<std::string> passou = {c.origem};
      for (std::size_t i = 0; i < v.trechos.size(); ++i) {
        const auto& t = v.trechos[i];
        todos_livres = todos_livres && t.situacao == "livre";
        EXPECT_TRUE(passou.insert(t.destino).second) << "passa duas vezes por " << t.destino;
        if (i == 0) continue;
        const auto& a = v.trechos[i - 1];
        EXPECT_EQ(a.destino, t.origem);
        // A different number means a change of flight, with a wait to check. The same number means
        // staying on board, and then the legs must follow one another without a gap.
        if (a.numero != t.numero) {
          ++trocas;
          int espera =
              (minutos_do_dia(t.partida_local) - minutos_do_dia(a.chegada_local) + 1440) % 1440;
          // A change needs from 40 minutes to five hours, both ends included.
          EXPECT_GE(espera, 40);
          EXPECT_LE(espera, 300);
        } else {
          EXPECT_EQ(t.perna, a.perna + 1);
        }
      }
      EXPECT_EQ(v.conexoes, trocas);
      EXPECT_LE(v.conexoes, 2);
      // ZIV002 may fly every type, so a trip is free exactly when all its legs are.
      EXPECT_EQ(v.livre, todos_livres);
    }
    EXPECT_TRUE(achou);
  }
}

TEST_F(SiteLocalTeste, ViagemNaoLivreQuandoAPatenteNaoAlcanca) {
  // From SBFL to SBFZ the last change is onto a 737 MAX.
  for (const auto& v : site::conexoes(novo(), "SBFL", "SBFZ", HOJE)) {
    // Lists the two types the new pilot may fly. The check goes one way only: a trip within the
    // rank may still be not free, because a leg can be booked or closed.
    bool permitido = std::all_of(v.trechos.begin(), v.trechos.end(), [](const auto& t) {
      return t.icao_tipo == "C408" || t.icao_tipo == "AT76";
    });
    if (!permitido) {
      EXPECT_FALSE(v.livre);
    }
  }
}

TEST_F(SiteLocalTeste, BuscaDeViagemComParametrosRuins) {
  const auto s = ziv002();
  struct Caso {
    std::string origem, destino, data;
  };
  // An unknown airport, an empty one, a date in another layout, and a date in the right layout
  // that the calendar does not have; the last shows that the form of the date is not enough.
  for (const auto& c : std::vector<Caso>{{"XXXX", "SBGR", HOJE},
                                         {"SBGR", "", HOJE},
                                         {"SBGR", "SBSV", "07/03/2025"},
                                         {"SBGR", "SBSV", "2025-02-30"}}) {
    SCOPED_TRACE(c.origem + " " + c.destino + " " + c.data);
    EXPECT_EQ(erro_de([&] { site::conexoes(s, c.origem, c.destino, c.data); }).codigo, 400);
  }
  // These two requests are well formed and simply have no trips, so the answer is an empty list
  // and not an error.
  EXPECT_TRUE(site::conexoes(s, "SBGR", "SBGR", HOJE).empty());
  EXPECT_TRUE(site::conexoes(s, "SBGR", "SBSV", "2024-01-01").empty());
}

// --- Briefing ---------------------------------------------------------------

TEST_F(SiteLocalTeste, BriefingComPlanoDoTrechoDeOutroOuSemPlano) {
  const auto s = novo();
  site::salvar_simbrief(s, "piloto50");
  auto livres = reservaveis(s);
  ASSERT_GE(livres.size(), 4u);
  // Four bookings stay under the limit of five and are as many as the cases told apart below.
  livres.resize(4);
  std::vector<site::ItemReserva> itens;
  for (const auto& v : livres) itens.push_back(item(v));
  site::reservar_lote(s, itens);

  std::set<int> casos;
  for (const auto& r : site::perfil(s).reservas) {
    SCOPED_TRACE("reserva " + site::texto_id(r.id));
    const auto b = site::briefing(s, r.id);
    EXPECT_EQ(b.reserva.id, r.id);
    EXPECT_TRUE(b.reserva.chegada_utc.has_value());
    EXPECT_EQ(b.simbrief_usuario, "piloto50");
    std::set<std::string> aeros;
    for (const auto& a : b.aeroportos) {
      aeros.insert(a.icao);
      EXPECT_TRUE(a.nome.has_value());
    }
    EXPECT_TRUE(aeros.count(r.origem) && aeros.count(r.destino));
    // The booking's id decides which plan the server makes up: remainder 3 gives no plan, 2 gives
    // a plan for the opposite direction, 0 and 1 give a matching one. Ids 7, 8, 9 and 10, for
    // instance, give 3, 0, 1 and 2.
    const int caso = static_cast<int>(r.id.get<long long>() % 4);
    casos.insert(caso);
    if (caso == 3) {
      EXPECT_FALSE(b.ofp.has_value());
      // A missing plan is no failure of the request: the briefing still arrives with the booking
      // and airports, and the reason stands in ofp_erro.
      EXPECT_EQ(b.ofp_erro, "Nenhum plano recente no SimBrief para o usuário piloto50.");
      continue;
    }
    ASSERT_TRUE(b.ofp.has_value());
    const auto& o = *b.ofp;
    // With remainder 2 the plan is still delivered, with its ends swapped, and only ofp_confere
    // warns that it belongs to another leg.
    EXPECT_EQ(b.ofp_confere, caso != 2);
    EXPECT_EQ(o.origem, caso == 2 ? r.destino : r.origem);
    EXPECT_EQ(o.destino, caso == 2 ? r.origem : r.destino);
    EXPECT_TRUE(o.em_kg());
    ASSERT_TRUE(o.alternado.has_value());
    EXPECT_NE(*o.alternado, *o.destino);
    EXPECT_TRUE(aeros.count(*o.alternado));
    const auto& f = o.combustivel;
    // Every part must be present before the sums below read them.
    ASSERT_TRUE(f.taxi && f.viagem && f.contingencia && f.alternado && f.reserva && f.extra &&
                f.rampa && f.pouso);
    // The ramp fuel is the sum of all the parts. Landing fuel takes off only taxi and trip: with
    // taxi 100, trip 1000, contingency 50, alternate 300, reserve 400 and no extra, the ramp
    // figure is 1850 and the landing figure 750.
    EXPECT_EQ(*f.rampa,
              *f.taxi + *f.viagem + *f.contingencia + *f.alternado + *f.reserva + *f.extra);
    EXPECT_EQ(*f.pouso, *f.rampa - *f.taxi - *f.viagem);
    ASSERT_TRUE(o.pesos.zfw && o.pesos.tow && o.pesos.pax);
    // Taxi fuel is burnt before take-off, so it does not count in the take-off weight.
    EXPECT_EQ(*o.pesos.tow, *o.pesos.zfw + *f.rampa - *f.taxi);
    EXPECT_GT(*o.pesos.pax, 0);
    EXPECT_GT(o.tempo_rota_s.value_or(0), 0);
    EXPECT_GT(o.nivel.value_or(0), 0);
  }
  // Makes sure the bookings really met all four cases; otherwise some branches above would have
  // been passed over in silence.
  EXPECT_EQ(casos, (std::set<int>{0, 1, 2, 3}));

  // Without a SimBrief user there is never a plan.
  site::salvar_simbrief(s, "");
  // These are the same four bookings, so those that had a plan a moment ago must now lose it, and
  // the reason is the same for all.
  for (const auto& r : site::perfil(s).reservas) {
    const auto b = site::briefing(s, r.id);
    EXPECT_FALSE(b.ofp.has_value());
    EXPECT_EQ(b.ofp_erro, "Usuário do SimBrief não informado.");
    EXPECT_FALSE(b.simbrief_usuario.has_value());
  }
}

TEST_F(SiteLocalTeste, BriefingDeReservaAlheiaOuInexistente) {
  const auto dele = site::perfil(ziv001()).reservas.front().id;
  EXPECT_EQ(erro_de([&] { site::briefing(ziv002(), dele); }).codigo, 404);
  // An id that no booking has gets the same status as another pilot's booking above.
  EXPECT_EQ(erro_de([&] { site::briefing(ziv002(), Json(987654)); }).codigo, 404);
}

// --- Flights ----------------------------------------------------------------

Json posicao(const std::string& t, double lat, double lon, const std::string& fase) {
  // Only time, place and phase change from one test to another; the other fields are fixed to
  // plausible values because the server expects complete positions.
  return {{"t", t},        {"lat", lat}, {"lon", lon},     {"alt_ft", 3500},
          {"vel_kt", 180}, {"proa", 90}, {"vs_fpm", -700}, {"fase", fase}};
}

Json evento(const std::string& t, const std::string& tipo, const std::string& texto, int pen) {
  // The penalty is a positive number of points that the final score loses. Zero marks an event
  // that is only recorded.
  return {{"t", t}, {"tipo", tipo}, {"texto", texto}, {"penalidade", pen}};
}

Json relatorio(long long minutos, std::optional<long long> toque, const std::string& comentario) {
  // The times are fixed, but minutos_voo is a parameter: 15:35 to 17:28 is the 113 minutes one
  // test sends, while others send 70 or 10. The server keeps the number it is sent and does not
  // work it out from the times. A missing toque is sent as JSON null.
  return {{"hora_saida", "2025-03-07 15:35:00"},
          {"hora_decolagem", "2025-03-07 15:45:00"},
          {"hora_pouso", "2025-03-07 17:20:00"},
          {"hora_chegada", "2025-03-07 17:28:00"},
          {"minutos_voo", minutos},
          {"combustivel_kg", 480},
          {"distancia_nm", 342.5},
          {"taxa_pouso_fpm", toque ? Json(*toque) : Json(nullptr)},
          {"lat", -3.7763},
          {"lon", -38.5326},
          {"comentario", comentario}};
}

// Adds a started flight to the common fixture. comecar leaves the chosen row in reservado, so that
// a test can later compare the server's answers with the timetable as it was before the booking.
class VooCompleto : public SiteLocalTeste {
 protected:
  // Books the first free leg the new pilot may fly and starts it.
  Json comecar(const site::Site& s) {
    const auto livres = reservaveis(s);
    EXPECT_FALSE(livres.empty());
    site::reservar_lote(s, {item(livres.front())});
    reservado = livres.front();
    // The start needs the id the server gave to the booking, so the profile is read again. The
    // pilots used here begin with no bookings, which makes the last one the one just made.
    const auto reserva = site::perfil(s).reservas.back();
    return site::iniciar_voo(s, reserva.id, "TESTE");
  }
  VooHorario reservado;
};

TEST_F(VooCompleto, InicioPosicoesEFimComNotaPendente) {
  const auto s = novo();
  const Json info = comecar(s);
  EXPECT_TRUE(info["voo_id"].is_number_integer());
  EXPECT_EQ(info["numero"], reservado.numero);
  EXPECT_EQ(info["origem"], reservado.origem);
  EXPECT_EQ(info["destino"], reservado.destino);
  EXPECT_EQ(info["matricula"], reservado.matricula);
  EXPECT_EQ(info["partida_local"], reservado.partida_local);
  EXPECT_EQ(info["chegada_local"], reservado.chegada_local);
  const auto p = site::perfil(s);
  ASSERT_TRUE(p.voo_aberto.has_value());
  // The id returned by the start must be the one the profile shows as open, since that is how a
  // client finds the flight again.
  EXPECT_EQ(p.voo_aberto->id, info["voo_id"]);

  const Json voo = info["voo_id"];
  // Kept in one array so that the detail read at the end can be compared with exactly what was
  // sent, though the events leave in two batches.
  const Json eventos = Json::array(
      {evento("2025-03-07 15:30:00", "info", "Darevuze iniciado — combustível a bordo 900 kg", 0),
       evento("2025-03-07 16:10:00", "alerta", "Modo slew usado", 10),
       evento("2025-03-07 17:05:00", "alerta",
              "Luz de pouso desligada abaixo de 10.000 ft na descida", 5)});
  site::enviar_posicoes(s, voo,
                        Json::array({posicao("2025-03-07 15:30:00", -8.12, -34.92, "Embarque")}),
                        Json::array({eventos[0]}));
  site::enviar_posicoes(s, voo, Json::array(), Json::array());  // keep-alive
  site::enviar_posicoes(s, voo,
                        Json::array({posicao("2025-03-07 16:10:00", -6.0, -36.5, "Cruzeiro"),
                                     posicao("2025-03-07 17:05:00", -4.0, -38.3, "Descida")}),
                        Json::array({eventos[1], eventos[2]}));

  const auto fim = site::finalizar_voo(s, voo, relatorio(113, 520, "Vento forte na final"));
  EXPECT_EQ(fim.status, "pendente");
  EXPECT_EQ(fim.nota, Json(60));  // 100 - 10 - 5 - 25 for 520 fpm
  // Only what cost points is listed: the first event has no penalty and does not appear. The
  // landing rate was sent as 520 and is shown as a descent, -520. The last line explains the
  // status, since a score under 70 is held back.
  EXPECT_EQ(fim.observacoes, (std::vector<std::string>{
                                 "Modo slew usado (-10)",
                                 "Luz de pouso desligada abaixo de 10.000 ft na descida (-5)",
                                 "Pouso a -520 fpm (-25)",
                                 "Nota abaixo de 70: o voo fica em análise pela administração."}));

  const auto depois = site::perfil(s);
  // Finishing closes the flight and uses up its booking, unlike cancelling, which keeps the
  // booking.
  EXPECT_FALSE(depois.voo_aberto.has_value());
  EXPECT_TRUE(depois.reservas.empty());
  EXPECT_EQ(
      achar(site::voos_dia(s), reservado.numero, reservado.perna, reservado.data_voo)->situacao,
      "voado");

  const auto hist = site::historico(s);
  ASSERT_EQ(hist.size(), 1u);
  EXPECT_EQ(hist[0].id, voo);
  EXPECT_EQ(hist[0].nota, 60);
  EXPECT_EQ(hist[0].status, "pendente");
  EXPECT_EQ(hist[0].numero, reservado.numero);
  EXPECT_EQ(hist[0].minutos_voo, 113);
  EXPECT_EQ(hist[0].taxa_pouso_fpm, 520);
  EXPECT_EQ(hist[0].data, HOJE);

  const auto det = site::detalhe_voo(s, voo);
  EXPECT_EQ(det.voo.status, "pendente");
  EXPECT_EQ(det.voo.nota, Json(60));
  EXPECT_EQ(det.voo.distancia_nm, 342.5);
  EXPECT_EQ(det.voo.taxa_pouso_fpm, 520);
  ASSERT_EQ(det.eventos.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The events must come back in the order sent and with their own times, even though they
    // arrived in separate batches.
    EXPECT_EQ(det.eventos[i].texto, eventos[i]["texto"]);
    EXPECT_EQ(det.eventos[i].tipo, eventos[i]["tipo"]);
    EXPECT_EQ(det.eventos[i].penalidade, eventos[i]["penalidade"]);
    EXPECT_EQ(det.eventos[i].t, eventos[i]["t"]);
  }
  EXPECT_EQ(det.bruto["voo"]["comentario"], "Vento forte na final");
  // A pending flight is filed but not counted among approved ones.
  EXPECT_EQ(site::estatisticas(s).totais.voos, 0);
}

TEST_F(VooCompleto, VooAprovadoEntraNasEstatisticas) {
  const auto s = novo();
  const Json voo = comecar(s)["voo_id"];
  site::enviar_posicoes(s, voo,
                        Json::array({posicao("2025-03-07 15:30:00", -8.1, -34.9, "Embarque")}),
                        Json::array({evento("2025-03-07 15:30:00", "fase", "Táxi", 0)}));
  // No penalties and a landing at 180 fpm leave the score at 100, so the flight is approved at
  // once and counts in the figures below.
  const auto fim = site::finalizar_voo(s, voo, relatorio(70, 180, ""));
  EXPECT_EQ(fim.status, "aprovado");
  EXPECT_EQ(fim.nota, Json(100));

  const auto e = site::estatisticas(s);
  // With a single approved flight, each average, best and longest value must equal that flight's
  // own number, which makes the sums easy to follow.
  EXPECT_EQ(e.totais.voos, 1);
  EXPECT_EQ(e.totais.minutos, 70);
  EXPECT_EQ(e.totais.distancia, 342);  // 342.5 rounds half to even
  EXPECT_EQ(e.totais.combustivel, 480);
  EXPECT_EQ(e.totais.nota_media, 100);
  EXPECT_EQ(e.totais.pouso_medio, 180);
  EXPECT_EQ(e.totais.melhor_pouso, 180);
  EXPECT_EQ(e.totais.mais_longo, 70);
  EXPECT_EQ(e.totais.notas_100, 1);
  EXPECT_EQ(e.totais.com_horario, 1);
  // The landing at 180 fpm belongs to band 1.
  EXPECT_EQ(e.pousos_na_faixa(1), 1);
  ASSERT_EQ(e.por_mes.size(), 1u);
  EXPECT_EQ(e.por_mes[0].mes, "2025-03");
  EXPECT_EQ(e.por_mes[0].minutos, 70);
  ASSERT_EQ(e.por_tipo.size(), 1u);
  EXPECT_EQ(e.por_tipo[0].icao_tipo, reservado.icao_tipo);
  ASSERT_EQ(e.rotas.size(), 1u);
  EXPECT_EQ(e.rotas[0].origem, reservado.origem);
  EXPECT_EQ(e.rotas[0].destino, reservado.destino);
  EXPECT_EQ(site::perfil(s).voos_aprovados, Json(1));
}

TEST_F(SiteLocalTeste, EstatisticasSemeadasBatemComOHistorico) {
  const auto s = ziv001();
  long long voos = 0, minutos = 0, com_toque = 0;
  for (const auto& h : site::historico(s)) {
    // The statistics cover approved flights only, so the expected totals leave out the rest in the
    // same way.
    if (h.status != "aprovado") continue;
    ++voos;
    minutos += h.minutos_voo.value_or(0);
    // A missing landing rate counts as 0 and adds nothing, so only flights with a recorded landing
    // are counted.
    com_toque += h.taxa_pouso_fpm.value_or(0) > 0;
  }
  const auto e = site::estatisticas(s);
  EXPECT_EQ(e.totais.voos, voos);
  EXPECT_EQ(e.totais.minutos, minutos);
  long long por_mes = 0, pousos = 0, por_tipo = 0;
  for (const auto& m : e.por_mes) por_mes += m.minutos;
  // Landings are spread over bands 0 to 5. The sum equals the number of landings only if each
  // falls into exactly one band.
  for (long long f = 0; f <= 5; ++f) pousos += e.pousos_na_faixa(f);
  for (const auto& t : e.por_tipo) por_tipo += t.voos;
  EXPECT_EQ(por_mes, minutos);
  EXPECT_EQ(pousos, com_toque);
  EXPECT_EQ(por_tipo, voos);
  // Both values are optional and are read on the next line, so their presence is checked first.
  ASSERT_TRUE(e.totais.com_horario && e.totais.pontuais);
  EXPECT_LE(*e.totais.pontuais, *e.totais.com_horario);
  // The seeded history has a failed flight with the administration's comment.
  bool reprovado = false;
  for (const auto& h : site::historico(s))
    if (h.status == "reprovado") {
      reprovado = true;
      EXPECT_TRUE(site::detalhe_voo(s, h.id).voo.comentario_admin.has_value());
    }
  EXPECT_TRUE(reprovado);
}

// Guards the seeded data and not a calculation: each status, a comment, a penalty and every
// landing band must occur, so that no part of the pages is left without something to show. Changes
// to the seed have to keep this true.
TEST_F(SiteLocalTeste, HistoricoSemeadoMostraCadaElementoDasPaginas) {
  const auto s = ziv001();
  const auto hist = site::historico(s);
  std::set<std::string> status;
  bool comentario = false, alerta_com_penalidade = false;
  for (const auto& h : hist) {
    status.insert(h.status);
    const auto d = site::detalhe_voo(s, h.id);
    comentario = comentario || d.voo.comentario_admin.has_value();
    for (const auto& e : d.eventos)
      alerta_com_penalidade = alerta_com_penalidade || (e.tipo == "alerta" && e.penalidade > 0);
  }
  EXPECT_EQ(status, (std::set<std::string>{"aprovado", "pendente", "reprovado"}));
  EXPECT_TRUE(comentario);
  EXPECT_TRUE(alerta_com_penalidade);

  const auto e = site::estatisticas(s);
  EXPECT_GE(e.por_mes.size(), 5u) << "about half a year of months";
  EXPECT_GE(e.por_tipo.size(), 3u);
  ASSERT_FALSE(e.rotas.empty());
  // Reads only the first route, so the list must come with the most flown one in front.
  EXPECT_GE(e.rotas[0].voos, 3) << "the most flown route was flown several times";
  for (long long f = 0; f <= 5; ++f) EXPECT_GT(e.pousos_na_faixa(f), 0) << "band " << f;
  ASSERT_TRUE(e.totais.pontuais && e.totais.com_horario && e.totais.notas_100);
  EXPECT_LT(*e.totais.pontuais, *e.totais.com_horario) << "some departures were late";
  EXPECT_GT(*e.totais.notas_100, 0);
}

TEST_F(VooCompleto, CancelarVooDeixaAReservaEFechaOVoo) {
  const auto s = novo();
  const Json voo = comecar(s)["voo_id"];
  site::cancelar_voo(s, voo);
  const auto p = site::perfil(s);
  EXPECT_FALSE(p.voo_aberto.has_value());
  // The booking survives a cancelled flight, so the pilot can start again without booking anew.
  EXPECT_EQ(p.reservas.size(), 1u);
  // A cancelled flight leaves no entry in the history, not even as failed.
  EXPECT_TRUE(site::historico(s).empty());
  struct Caso {
    std::string nome;
    std::function<void()> f;
  };
  // The flight still belongs to this pilot but is closed, so each further call conflicts with its
  // state and gives 409, where a flight of someone else would give 404.
  for (const auto& c : std::vector<Caso>{
           {"posição", [&] { site::enviar_posicoes(s, voo, Json::array(), Json::array()); }},
           {"fim", [&] { site::finalizar_voo(s, voo, relatorio(10, 100, "")); }},
           {"cancelar de novo", [&] { site::cancelar_voo(s, voo); }}}) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(erro_de(c.f).codigo, 409);
  }
}

TEST_F(VooCompleto, NovoInicioAbandonaOVooQueFicouAberto) {
  const auto s = novo();
  const auto primeiro = comecar(s);
  const auto reserva = site::perfil(s).reservas.front().id;
  // While a flight is open on it, the booking cannot be cancelled.
  EXPECT_EQ(erro_de([&] { site::cancelar_reserva(s, reserva); }).codigo, 409);
  // Starting again on the same booking is allowed, as after a program that ended without closing
  // its flight. The new flight takes over as the open one, and the old one is closed.
  const auto segundo = site::iniciar_voo(s, reserva, "MSFS");
  EXPECT_NE(segundo["voo_id"], primeiro["voo_id"]);
  EXPECT_EQ(site::perfil(s).voo_aberto->id, segundo["voo_id"]);
  EXPECT_EQ(erro_de([&] {
              site::enviar_posicoes(s, primeiro["voo_id"], Json::array(), Json::array());
            }).codigo,
            409);
  // Only the new flight still accepts data; an empty batch is enough to show it.
  site::enviar_posicoes(s, segundo["voo_id"], Json::array(), Json::array());
}

TEST_F(VooCompleto, VooDeOutroPilotoOuInexistente) {
  const auto s = novo();
  const Json voo = comecar(s)["voo_id"];
  const auto outro = ziv002();
  struct Caso {
    std::string nome;
    std::function<void()> f;
  };
  // To anyone but its owner a flight does not exist, so these calls give 404 and not 409. The
  // owner also gets 404 for the detail of a flight still open, because the history holds finished
  // flights only.
  for (const auto& c : std::vector<Caso>{
           {"posição alheia",
            [&] { site::enviar_posicoes(outro, voo, Json::array(), Json::array()); }},
           {"fim alheio", [&] { site::finalizar_voo(outro, voo, relatorio(10, 100, "")); }},
           {"cancelar alheio", [&] { site::cancelar_voo(outro, voo); }},
           {"posição inexistente",
            [&] { site::enviar_posicoes(s, Json(999999), Json::array(), Json::array()); }},
           {"detalhe de voo aberto", [&] { site::detalhe_voo(s, voo); }},
           {"iniciar reserva alheia",
            [&] { site::iniciar_voo(outro, site::perfil(s).reservas.front().id, "MSFS"); }}}) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(erro_de(c.f).codigo, 404);
  }
  // The owner can still send data, which shows that the other pilot's attempts to finish and
  // cancel did not touch the flight.
  site::enviar_posicoes(s, voo, Json::array(), Json::array());
}

// --- Malformed requests -----------------------------------------------------

TEST_F(VooCompleto, PedidosMalFormadosRecebem4xxEOServidorSegue) {
  // The key is kept as text because cru needs it, while comecar needs a Site built on the same
  // key.
  const std::string chave = site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO);
  const site::Site s(url(), chave);
  const std::string voo = site::texto_id(comecar(s)["voo_id"]);
  struct Caso {
    std::string metodo, caminho, corpo;
    int status;
  };
  // These bodies go out raw, since the typed client calls could not produce most of them.
  // Unreadable JSON, wrong types, missing fields, an unknown simulator and a negative penalty give
  // 400. Unknown paths, a known path with the wrong method, and ids that are not numbers or match
  // nothing give 404; 1%2F2 decodes to 1/2, which is no id.
  const std::vector<Caso> casos = {
      {"POST", "/api/acars-entrar", "{nope", 400},
      {"POST", "/api/acars-entrar", "", 400},
      {"POST", "/api/acars-entrar", "[\"ZIV050\"]", 400},
      {"POST", "/api/acars-entrar", R"({"login":"ZIV050"})", 400},
      {"POST", "/api/acars-entrar", R"({"login":50,"senha":"x"})", 400},
      {"POST", "/api/acars/reservas/lote", R"({"itens":"ZAV1010"})", 400},
      {"POST", "/api/acars/reservas/lote",
       R"({"itens":[{"numero":"ZAV1010","perna":"um","data_voo":"2025-03-07"}]})", 400},
      {"POST", "/api/acars/reservas/lote", R"({"itens":[{"perna":1,"data_voo":"2025-03-07"}]})",
       400},
      {"POST", "/api/acars/iniciar", R"({"reserva_id":"x"})", 400},
      {"POST", "/api/acars/iniciar", R"({"sim":"MSFS"})", 400},
      {"POST", "/api/acars/iniciar", R"({"reserva_id":1,"sim":"XPLANE"})", 400},
      {"POST", "/api/acars/simbrief", "{}", 400},
      {"POST", "/api/acars/" + voo + "/posicao", R"({"posicoes":[]})", 400},
      {"POST", "/api/acars/" + voo + "/posicao", R"({"posicoes":[{"t":"x"}],"eventos":[]})", 400},
      {"POST", "/api/acars/" + voo + "/posicao",
       R"({"posicoes":[],"eventos":[{"tipo":"alerta","texto":"x","penalidade":-5}]})", 400},
      {"POST", "/api/acars/" + voo + "/posicao",
       R"({"posicoes":[],"eventos":[{"tipo":"alerta","penalidade":5}]})", 400},
      {"POST", "/api/acars/" + voo + "/finalizar", R"({"minutos_voo":"muitos"})", 400},
      {"POST", "/api/acars/" + voo + "/finalizar", R"({"hora_saida":"ontem"})", 400},
      {"GET", "/api/conexoes?origem=SBGR&destino=SBSV", "", 400},
      {"GET", "/api/nada", "", 404},
      {"POST", "/api/acars/voos", "{}", 404},
      {"GET", "/api/acars/historico/abc", "", 404},
      {"GET", "/api/acars/historico/999999", "", 404},
      {"GET", "/api/acars/briefing/1%2F2", "", 404},
      {"DELETE", "/api/acars/reservas/-1", "", 404},
      {"POST", "/api/acars/abc/posicao", R"({"posicoes":[],"eventos":[]})", 404},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.metodo + " " + c.caminho + " " + c.corpo);
    auto r = cru(c.metodo, c.caminho, c.corpo, chave);
    // Without a response the connection itself broke, and the checks that follow would have
    // nothing to read.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    const Json j = erro_json(r);
    ASSERT_TRUE(j.is_object());
    // The key must be known to exist before it is read, because indexing a const nlohmann object
    // with a missing key is undefined.
    ASSERT_TRUE(j.contains("erro"));
    EXPECT_FALSE(j["erro"].get<std::string>().empty());
  }
  // Refused batches stored nothing, and the server still serves.
  auto r = cru("POST", "/api/acars/" + voo + "/posicao", R"({"posicoes":[],"eventos":[]})", chave);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Json::parse(r->body)["posicoes"], 0);
  EXPECT_EQ(Json::parse(r->body)["eventos"], 0);
  EXPECT_EQ(site::perfil(s).piloto.codigo, PILOTO_NOVO);
}

// --- Weather ----------------------------------------------------------------

TEST_F(SiteLocalTeste, MetarSemChaveNoFormatoDoServico) {
  // The request carries no key, and %2C is an encoded comma. Four stations are asked for, one in
  // lower case and one unknown.
  auto r = cru("GET", "/api/data/metar?format=json&ids=SBGR%2Csbcf%2CZZZZ%2CSBPA");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  const Json lista = Json::parse(r->body);
  ASSERT_TRUE(lista.is_array());
  // The unknown ZZZZ is left out without an error, and the others keep the order of the request,
  // with codes in upper case.
  ASSERT_EQ(lista.size(), 3u);
  const std::vector<std::string> esperados = {"SBGR", "SBCF", "SBPA"};
  for (std::size_t i = 0; i < lista.size(); ++i) {
    SCOPED_TRACE(esperados[i]);
    const Json& m = lista[i];
    EXPECT_EQ(m["icaoId"], esperados[i]);
    for (const char* k : {"wdir", "wspd", "visib", "temp", "altim", "fltCat", "rawOb"})
      EXPECT_TRUE(m.contains(k)) << k;
    // Issued on the hour of the virtual clock: the 7th at 15:00Z.
    EXPECT_EQ(m["rawOb"].get<std::string>().rfind("METAR " + esperados[i] + " 071500Z ", 0), 0u);
  }
  EXPECT_EQ(lista[0]["wdir"], 90);
  // The wind direction is a number for a steady wind and the text VRB for a variable one, so
  // readers of this field must accept both types.
  EXPECT_EQ(lista[1]["wdir"], "VRB");
  EXPECT_EQ(lista[2]["fltCat"], "IFR");

  auto vazio = cru("GET", "/api/data/metar?format=json&ids=");
  ASSERT_TRUE(vazio);
  // An empty list of stations is a valid question with an empty answer; an unsupported format,
  // below, is refused.
  EXPECT_EQ(Json::parse(vazio->body), Json::array());
  auto xml = cru("GET", "/api/data/metar?format=xml&ids=SBGR");
  ASSERT_TRUE(xml);
  EXPECT_EQ(xml->status, 400);
}

// --- Log and persistence ----------------------------------------------------

TEST_F(SiteLocalTeste, LogTemUmaLinhaPorPedidoSemSegredos) {
  const std::string chave = site::entrar(sem_chave(), PILOTO_NOVO, SENHA_NOVO);
  site::perfil(site::Site(url(), chave));
  cru("GET", "/api/nada", "", chave);
  cru("POST", "/api/acars-entrar", R"({"login":"ZIV050","senha":"senha-errada-9"})");
  servidor->parar();  // every line is written once the server has stopped
  const std::string texto = log.str();
  // Each expected piece ends with a line break right after the status, so nothing may follow it on
  // the line.
  for (const char* linha : {"POST /api/acars-entrar 200\n", "GET /api/acars/eu 200\n",
                            "GET /api/nada 404\n", "POST /api/acars-entrar 401\n"})
    EXPECT_NE(texto.find(linha), std::string::npos) << linha;
  // Looks for the accepted password, the key in use and the mistyped password, since a failed
  // sign-in must not leave its password in the log either.
  for (const std::string& segredo : {SENHA_NOVO, chave, std::string("senha-errada-9")})
    EXPECT_EQ(texto.find(segredo), std::string::npos) << segredo;
}

TEST_F(SiteLocalTeste, ReinicioMantemContasChavesEReservas) {
  const std::string chave = site::entrar(sem_chave(), "ZIV001", senha_ziv001);
  const auto reservas = site::perfil(site::Site(url(), chave)).reservas.size();
  // Copied before the restart, so that the later sign-in tries the password from before it,
  // whatever subir() does to the member.
  const std::string senha = senha_ziv001;
  subir();
  // The accounts were found again, so no new passwords were made for them.
  EXPECT_TRUE(servidor->companhia().senhas_novas().empty());
  // url() is asked again after the restart, while the key is the old one: it must still open the
  // account, with the same number of bookings.
  EXPECT_EQ(site::perfil(site::Site(url(), chave)).reservas.size(), reservas);
  EXPECT_EQ(site::perfil(como("ZIV001", senha)).piloto.nome, "Rafael Moreira");
}

}  // namespace
}  // namespace darevuze::site_local::teste
