#pragma once

// Flights through the real worker on the virtual clock, with the logbook
// listening, and the readings of the recorded real flights.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/diario_voo.h"
#include "flight/voo.h"
#include "sources/fontes.h"
#include "tracker/amostra.h"

namespace darevuze::diario::teste {

// Plays recorded samples, then incomplete readings once they run out.
class FonteGravada final : public fontes::Fonte {
 public:
  explicit FonteGravada(std::vector<rastreio::Amostra> amostras) : amostras_(std::move(amostras)) {}
  void conectar() override {}
  std::optional<rastreio::Amostra> ler() override;
  void desconectar() noexcept override {}
  std::string nome_sim() const override { return "MSFS"; }
  bool acabou() const { return i_ >= amostras_.size(); }

 private:
  std::vector<rastreio::Amostra> amostras_;
  std::size_t i_ = 0;
};

// The samples of a recorded flight (a JSON line each); empty when the file is absent.
std::vector<rastreio::Amostra> ler_gravado(const std::filesystem::path& arquivo);
std::filesystem::path voo_real(const char* nome);

struct Voado {
  std::shared_ptr<voo::Voo> w;
  Json estado;     // the tracker at the end
  Json relatorio;  // the report, built and handed over as the lifecycle does
  double relatorio_em = 0;
};

// Flies `fonte` on `relogio` until `acabou` holds (checked before each wait of
// the worker), on this thread; uploads go nowhere and the resume file is not
// written unless `arq_voo` is given. Hands the report to `diario` at the end
// unless `relatorio` is false.
Voado voar(std::unique_ptr<fontes::Fonte> fonte, std::shared_ptr<voo::DiarioVoo> diario,
           RelogioVirtual& relogio, const std::function<bool(const voo::Voo&)>& acabou,
           std::optional<Json> registro = std::nullopt, const std::filesystem::path& arq_voo = {},
           bool relatorio = true);

// The default test flight (or the failing one) until a few seconds past the arrival.
Voado voar_teste(std::shared_ptr<voo::DiarioVoo> diario, RelogioVirtual& relogio,
                 bool falhas = false);

Json info_teste();

}  // namespace darevuze::diario::teste
