// The logbook behind the flight lifecycle: test flights against the local
// airline site, on the virtual clock, end in the logbook as the pilot left them.

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "diario/banco_diario.h"
#include "diario/diario.h"
#include "tests/flight/controle_apoio.h"

namespace darevuze::diario::teste {
namespace {

using voo::ControleVoo;
using voo::EstadoVoo;
using voo::Voo;
using voo::teste::AnfitriaoTeste;
using voo::teste::Bomba;
using voo::teste::chegou;

// Lines the writer thread logs.
struct LogDiario {
  std::mutex m;
  std::vector<std::string> linhas;
  void operator()(const std::string& l) {
    std::lock_guard lk(m);
    linhas.push_back(l);
  }
  std::vector<std::string> copia() {
    std::lock_guard lk(m);
    return linhas;
  }
};

class CicloDiario;

struct Caso {
  const char* nome;
  // From a flight just started to its end; returns the worker that flew last.
  std::shared_ptr<Voo> (CicloDiario::*fim)(ControleVoo& c, std::shared_ptr<Voo> w);
  const char* situacao;
  const char* status;  // the site's status; empty when the site graded nothing
  Json nota;           // the site's grade; null when none
  long long retomadas;
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.nome;
}

class CicloDiario : public voo::teste::Ciclo, public ::testing::WithParamInterface<Caso> {
 public:
  void SetUp() override {
    Ciclo::SetUp();
    a.codigo_piloto = "ZIV001";
    a.texto_comentario = "Voo tranquilo — obrigado, torre.";
    diario = abrir();
  }

  void TearDown() override {
    Ciclo::TearDown();
    // Every logbook ends, its last lines logged, while the log is still here.
    voos.clear();
    diario.reset();
    abertos.clear();
  }

  std::shared_ptr<Diario> abrir() {
    auto d = std::make_shared<Diario>(arq_diario, std::ref(log_diario));
    abertos.push_back(d);
    return d;
  }

  // Finish and send once the arrival is seen.
  std::shared_ptr<Voo> enviar(ControleVoo& c, std::shared_ptr<Voo> w) {
    EXPECT_TRUE(bomba.ate(c, [&] { return chegou(*w); }));
    c.encerrar();
    EXPECT_TRUE(bomba.ate(c, [&] { return c.estado() == EstadoVoo::sem_voo; }));
    EXPECT_EQ(a.infos,
              std::vector<std::string>{
                  "Voo enviado! Nota 100 — APROVADO ✔\n• Pouso a -185 fpm, sem penalidade."});
    return w;
  }

  // Cancel a few saves into the flight.
  std::shared_ptr<Voo> cancelar(ControleVoo& c, std::shared_ptr<Voo> w) {
    EXPECT_TRUE(bomba.ate(c, [&] { return bomba.estados > 30; }));
    c.cancelar();
    EXPECT_TRUE(bomba.ate(c, [&] { return a.no_log("Voo cancelado."); }));
    return w;
  }

  // Close the program past the touchdown.
  std::shared_ptr<Voo> fechar(ControleVoo& c, std::shared_ptr<Voo> w) {
    EXPECT_TRUE(bomba.ate(c, [&] { return !bomba.pousos.empty(); }));
    EXPECT_TRUE(c.fechar());
    EXPECT_TRUE(w->terminou());
    return w;
  }

  // Close mid-flight; the next program start, with its own logbook on the same
  // file, resumes the flight and sends it.
  std::shared_ptr<Voo> fechar_e_retomar(ControleVoo& c, std::shared_ptr<Voo> w) {
    EXPECT_TRUE(bomba.ate(c, [&] { return bomba.estados > 60; }));
    EXPECT_TRUE(c.fechar());
    EXPECT_TRUE(w->terminou());
    std::static_pointer_cast<Diario>(diario)->sincronizar();

    AnfitriaoTeste a2;
    a2.cliente = a.cliente;
    a2.tabela = a.tabela;
    a2.codigo_piloto = a.codigo_piloto;
    a2.texto_comentario = a.texto_comentario;
    diario = abrir();
    ControleVoo& c2 = novo_controle(a2);
    Bomba bomba2{a2, tarefas};
    c2._verificar_voo_salvo(site::perfil(*direto).voo_aberto);
    const auto w2 = c2.voo();
    if (!w2) {
      ADD_FAILURE() << "not resumed";
      return w;
    }
    voos.push_back(w2);
    EXPECT_TRUE(bomba2.ate(c2, [&] { return chegou(*w2); }));
    c2.encerrar();
    EXPECT_TRUE(bomba2.ate(c2, [&] { return c2.estado() == EstadoVoo::sem_voo; }));
    EXPECT_EQ(a2.infos.size(), 1u);
    return w2;
  }

  const std::filesystem::path arq_diario = pasta.caminho() / "diario.sqlite";
  LogDiario log_diario;
  std::vector<std::shared_ptr<Diario>> abertos;
};

TEST_P(CicloDiario, OVooTerminaNoDiarioComoOPilotoODeixou) {
  const Caso& caso = GetParam();
  ControleVoo& c = novo_controle();
  const auto w1 = iniciar(c, bomba);
  ASSERT_TRUE(w1);
  const auto w = (this->*caso.fim)(c, w1);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(w->esperar_fim(10));
  for (auto& d : abertos) d->sincronizar();
  EXPECT_TRUE(log_diario.copia().empty()) << log_diario.copia().front();

  auto banco = BancoDiario::abrir_leitura(arq_diario);
  const auto lista = banco->listar();
  ASSERT_EQ(lista.size(), 1u) << "one record, a resumed flight included";
  const VooDiario d = *banco->ler(lista[0].id);
  const ResumoVoo& r = d.resumo;
  EXPECT_EQ(r.url, a.cliente->url());
  EXPECT_EQ(r.voo_id, site::texto_id(w->voo_id));
  EXPECT_EQ(r.piloto, "ZIV001");
  EXPECT_EQ(r.numero, a.reserva->numero);
  EXPECT_EQ(r.origem, a.reserva->origem);
  EXPECT_EQ(r.destino, a.reserva->destino);
  EXPECT_EQ(r.matricula, a.reserva->matricula);
  EXPECT_EQ(r.tipo, a.reserva->icao_tipo.value_or(a.reserva->modelo.value_or("")));
  EXPECT_FALSE(r.tipo.empty());
  EXPECT_EQ(r.sim, "TESTE");
  EXPECT_EQ(r.situacao, caso.situacao);
  EXPECT_EQ(r.status, caso.status);
  EXPECT_EQ(r.nota, caso.nota);
  EXPECT_EQ(r.retomadas, caso.retomadas);

  std::lock_guard lk(w->trava);
  // Every step the tracker took, once and in order: the clocks read grow, and
  // the tracker's own clock rebuilt from the steps is the one it ended with.
  ASSERT_FALSE(d.leituras.empty());
  EXPECT_EQ(static_cast<long long>(d.leituras.size()), r.leituras);
  double t = 0;
  for (std::size_t i = 0; i < d.leituras.size(); ++i) {
    if (i > 0) {
      EXPECT_GT(d.leituras[i].agora, d.leituras[i - 1].agora) << i;
    }
    t = passo_rastreador(t, d.leituras[i].dt);
  }
  EXPECT_EQ(t, w->r.t);
  EXPECT_EQ(d.leituras.back().a, *w->amostra);
  EXPECT_EQ(nome_fase(d.leituras.back().fase), w->r.fase);
  ASSERT_EQ(d.eventos.size(), w->r.eventos.size());
  for (std::size_t i = 0; i < d.eventos.size(); ++i)
    EXPECT_EQ(d.eventos[i].e, w->r.eventos[i]) << i;

  const auto fins = rele->pedidos("POST", "/finalizar");
  if (r.situacao != ENVIADO) {
    EXPECT_TRUE(fins.empty());
    EXPECT_TRUE(d.relatorio.is_null());
    EXPECT_TRUE(d.resposta.is_null());
    return;
  }
  // The report as the site got it, and the site's answer as the pilot saw it.
  ASSERT_EQ(fins.size(), 1u);
  EXPECT_EQ(d.relatorio, fins[0].corpo);
  EXPECT_EQ(d.relatorio["comentario"], "Voo tranquilo — obrigado, torre.");
  EXPECT_EQ(r.minutos, fins[0].corpo["minutos_voo"].get<long long>());
  EXPECT_EQ(r.toque_fpm, 185);
  EXPECT_EQ(d.resposta["observacoes"], Json::array({"Pouso a -185 fpm, sem penalidade."}));
}

INSTANTIATE_TEST_SUITE_P(
    Diario, CicloDiario,
    ::testing::Values(Caso{"enviado", &CicloDiario::enviar, ENVIADO, "aprovado", 100, 0},
                      Caso{"cancelado", &CicloDiario::cancelar, CANCELADO, "", nullptr, 0},
                      Caso{"fechado", &CicloDiario::fechar, NAO_ENVIADO, "", nullptr, 0},
                      Caso{"fechado_e_retomado", &CicloDiario::fechar_e_retomar, ENVIADO,
                           "aprovado", 100, 1}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

}  // namespace
}  // namespace darevuze::diario::teste
