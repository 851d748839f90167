#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auxiliar.h"
#include "sources/fontes.h"

namespace darevuze::rastreio {
namespace {

using Textos = std::vector<std::string>;

const Textos FASES_DO_VOO = {"Táxi",        "Decolagem", "Subida",          "Cruzeiro", "Descida",
                             "Aproximação", "Pouso",     "Táxi de chegada", "Chegada"};

// The default test flight fed as the worker feeds it: connect, discard five
// readings, then one reading a second with the seconds since the previous one.
struct VooDeTeste {
  teste::Cenario c{5};
  fontes::FonteTeste fonte;

  VooDeTeste(fontes::Coord origem, fontes::Coord destino, bool falhas = false)
      : fonte(origem, destino, 24000, 240, falhas, c.relogio) {}

  void voar(double ate_s = 270) {
    fonte.conectar();
    const double inicio = c.relogio.agora();
    int aquecimento = 5;
    while (c.relogio.agora() - inicio <= ate_s) {
      std::optional<Amostra> a;
      try {
        a = fonte.ler();
      } catch (const fontes::ErroFonte&) {
        // Drop: the worker reconnects and warms up again.
        aquecimento = 5;
      }
      if (a && aquecimento > 0) {
        --aquecimento;
      } else if (a) {
        c.r.amostra(*a, 1.0);
      }
      c.relogio.avancar(1);
    }
  }
};

TEST(VooDeTeste, PadraoDeGuarulhosAoGaleao) {
  VooDeTeste v({-23.4356, -46.4731}, {-22.8099, -43.2505});
  v.voar();
  const Rastreador& r = v.c.r;
  EXPECT_EQ(v.c.textos("fase"), FASES_DO_VOO);
  EXPECT_EQ(v.c.textos("info"),
            (Textos{"Darevuze iniciado — combustível a bordo 3980 kg",
                    "Saída do portão — combustível a bordo 3952 kg", "Toque com 185 fpm"}));
  EXPECT_TRUE(v.c.textos("alerta").empty());
  EXPECT_EQ(r.toque_fpm, 185);
  EXPECT_EQ(r.nota_prevista(), 100);
  EXPECT_TRUE(r.terminou);
  EXPECT_EQ(r.fase, "Chegada");
  EXPECT_EQ(r.horas.saida, "2025-01-01 12:00:12");
  EXPECT_EQ(r.horas.decolagem, "2025-01-01 12:00:37");
  EXPECT_EQ(r.horas.pouso, "2025-01-01 12:03:21");
  EXPECT_EQ(r.horas.chegada, "2025-01-01 12:03:49");
  EXPECT_EQ(r.minutos(), 4);
  // 4 kg a second from the first tracked reading to the end of the landing run.
  EXPECT_EQ(r.combustivel_usado(), 876);
  // The straight line flown, split into steps under 5 nm.
  const double direta = dist_nm(-23.4356, -46.4731, -22.8099, -43.2505);
  EXPECT_GT(r.distancia, direta - 1);
  EXPECT_LT(r.distancia, direta * 1.01);
  // Positions every 5 s of tracker time from the first tracked reading.
  EXPECT_EQ(r.posicoes.size(), 54u);
  EXPECT_EQ(r.posicoes.front().fase, "Embarque");
  EXPECT_EQ(r.posicoes.back().fase, "Chegada");
  const Json p = r.pirep();
  EXPECT_EQ(p["hora_chegada"], "2025-01-01 12:03:49");
  EXPECT_EQ(p["taxa_pouso_fpm"], 185);
  EXPECT_EQ(p["lat"], -22.8099);
}

TEST(VooDeTeste, ComFalhasAindaChegaSemInfracao) {
  VooDeTeste v({0, 0}, {1, 1}, true);
  v.voar();
  EXPECT_EQ(v.c.textos("fase"), FASES_DO_VOO);
  EXPECT_TRUE(v.c.textos("alerta").empty());
  EXPECT_EQ(v.c.r.toque_fpm, 185);
  EXPECT_EQ(v.c.r.nota_prevista(), 100);
  EXPECT_TRUE(v.c.r.terminou);
}

TEST(VooDeTeste, RetomadoNoCruzeiroTerminaIgual) {
  VooDeTeste inteiro({0, 0}, {1, 1});
  inteiro.voar();

  VooDeTeste antes({0, 0}, {1, 1});
  antes.voar(120);
  ASSERT_EQ(antes.c.r.fase, "Cruzeiro");
  // The resumed flight goes on from the stored state on the same synthetic clock.
  teste::Cenario depois;
  depois.relogio.definir(antes.c.relogio.agora());
  depois.r = Rastreador::de_dict(Json::parse(json_texto(antes.c.r.para_dict())), depois.relogio);
  const fontes::FonteTeste fonte({0, 0}, {1, 1});
  for (int t = 121; t <= 270; ++t) {
    depois.r.amostra(*fonte.ler_em(t), 1.0);
    depois.relogio.avancar(1);
  }
  EXPECT_EQ(json_texto(depois.r.para_dict()), json_texto(inteiro.c.r.para_dict()));
}

}  // namespace
}  // namespace darevuze::rastreio
