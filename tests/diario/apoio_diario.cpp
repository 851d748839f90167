/*
 * Builds a real flight worker, runs it to its end on the calling thread and returns what it left
 * behind. A source, either recorded samples or the built-in test flight, feeds the worker, while
 * the virtual clock's wait hook asks the caller's condition and sets the stop signal. Once the run
 * is over, the tracker state and the report are taken under the worker's lock, and the report goes
 * to the logbook if asked.
 */
#include "apoio_diario.h"

#include <fstream>
#include <mutex>

#include "site/site.h"

namespace darevuze::diario::teste {

namespace fs = std::filesystem;

std::optional<rastreio::Amostra> FonteGravada::ler() {
  // i_ moves on as a sample is handed out, so acabou() is already true before the caller has used
  // the last one.
  if (i_ >= amostras_.size()) return std::nullopt;
  return amostras_[i_++];
}

std::vector<rastreio::Amostra> ler_gravado(const fs::path& arquivo) {
  std::vector<rastreio::Amostra> v;
  std::ifstream in(arquivo);
  std::string linha;
  while (std::getline(in, linha))
    if (!linha.empty()) v.push_back(rastreio::amostra_de_json(Json::parse(linha)));
  return v;
}

fs::path voo_real(const char* nome) {
  return fs::path(DAREVUZE_VOOS_REAIS) / nome;
}

Json info_teste() {
  return Json{{"voo_id", 4321},
              {"numero", "RZV1234"},
              {"origem", "SBGR"},
              {"destino", "SBRJ"},
              {"matricula", "PR-RZA"}};
}

Voado voar(std::unique_ptr<fontes::Fonte> fonte, std::shared_ptr<voo::DiarioVoo> diario,
           RelogioVirtual& relogio, const std::function<bool(const voo::Voo&)>& acabou,
           std::optional<Json> registro, const fs::path& arq_voo, bool relatorio) {
  voo::InicioDiario inicio;
  inicio.piloto = "ZIV001";
  inicio.tipo = "A20N";
  // Nothing listens on port 9: every upload fails at once.
  auto w = std::make_shared<voo::Voo>(
      site::Site("http://127.0.0.1:9", "", 1.0), info_teste(), std::move(fonte),
      std::make_shared<voo::FilaMensagens>(), std::move(registro), relogio,
      arq_voo.empty() ? fs::path("nao-gravado.json") : arq_voo, diario, inicio);
  if (arq_voo.empty()) w->gravar = [](const fs::path&, std::string_view) {};
  // The hook refers to locals of this call while the clock belongs to the caller, so it must be
  // cleared after the run. acabou is called without the worker's lock and takes it itself when it
  // reads the tracker.
  relogio.ao_esperar = [&](double) {
    if (acabou(*w)) w->parar.definir();
  };
  w->run();
  relogio.ao_esperar = nullptr;
  Voado v{w, {}, {}, 0};
  {
    // One lock covers state, time and report, so they describe the same instant; it is released
    // before the logbook is called.
    std::lock_guard lk(w->trava);
    v.estado = w->r.para_dict();
    v.relatorio_em = relogio.agora();
    v.relatorio = w->r.pirep("Voo tranquilo — obrigado, torre.");
  }
  if (relatorio && diario) diario->relatorio(w->chave_diario, v.relatorio, v.relatorio_em);
  return v;
}

Voado voar_teste(std::shared_ptr<voo::DiarioVoo> diario, RelogioVirtual& relogio, bool falhas) {
  auto fonte = std::make_unique<fontes::FonteTeste>(fontes::Coord{-23.4356, -46.4731},
                                                    fontes::Coord{-22.8099, -43.2505}, 24000, 240,
                                                    falhas, relogio);
  const double inicio = relogio.monotono();
  return voar(std::move(fonte), std::move(diario), relogio, [&, inicio](const voo::Voo& w) {
    std::lock_guard lk(w.trava);
    // A few parked samples after the arrival, as a pilot finishing would leave.
    return w.r.terminou && relogio.monotono() - inicio > 260;
  });
}

}  // namespace darevuze::diario::teste
