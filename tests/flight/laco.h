#pragma once

// Fixture that runs the worker's real loop on the test's thread in virtual time,
// against a scripted source and the local site.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "apoio.h"
#include "flight/voo.h"

namespace darevuze::voo::teste {

// The virtual clock, whose wall-clock reading can be made to fail once.
class RelogioDeTeste final : public RelogioVirtual {
 public:
  using RelogioVirtual::RelogioVirtual;
  double agora() const override {
    if (falhar_.exchange(false)) throw std::runtime_error("relógio quebrado");
    return RelogioVirtual::agora();
  }
  // The next wall-clock reading throws.
  void falhar_na_proxima() const { falhar_ = true; }

 private:
  mutable std::atomic<bool> falhar_{false};
};

class LacoVoo : public ::testing::Test {
 protected:
  static constexpr double INICIO = 1735732800.0;  // RelogioVirtual's start

  RelogioDeTeste rel{INICIO};
  SiteLocal site{&rel};
  PastaTemporaria pasta;
  std::filesystem::path arq = pasta.caminho() / "voo_em_andamento.json";
  std::shared_ptr<FilaMensagens> fila = std::make_shared<FilaMensagens>();
  FonteRoteiro* fonte = nullptr;
  std::shared_ptr<Voo> voo;
  std::vector<double> esperas;
  std::vector<size_t> msgs_na_espera;  // messages posted before each wait
  std::vector<Mensagem> ms_;
  // 1-based index of the wait at which the test sets the stop flag.
  std::optional<size_t> parar_na_espera;
  // Called at each wait with its 1-based index, before the stop test.
  std::function<void(size_t)> a_cada_espera;
  // Each wait first lets the resume file's writer finish, so that a save and
  // its log line land in the cycle that made them. Off for a disk that blocks.
  bool esperar_gravacao = true;

  void criar(std::vector<Passo> leituras, std::deque<bool> conexoes = {},
             std::optional<Json> registro = std::nullopt) {
    auto f = std::make_unique<FonteRoteiro>(std::move(leituras), std::move(conexoes));
    fonte = f.get();
    voo = std::make_shared<Voo>(site.cliente(), info_exemplo(), std::move(f), fila,
                                std::move(registro), rel, arq);
  }

  // Runs the loop until the wait that follows the script's last step, or the
  // chosen wait; returns the messages posted.
  std::vector<Mensagem> voar() {
    constexpr size_t LIMITE = 100000;
    ms_.clear();
    esperas.clear();
    msgs_na_espera.clear();
    rel.ao_esperar = [this](double s) {
      if (esperar_gravacao) voo->esperar_gravacao();
      esperas.push_back(s);
      for (auto& m : drenar(*fila)) ms_.push_back(std::move(m));
      msgs_na_espera.push_back(ms_.size());
      if (a_cada_espera) a_cada_espera(esperas.size());
      if (fonte->acabou() || (parar_na_espera && esperas.size() >= *parar_na_espera) ||
          esperas.size() >= LIMITE)
        voo->parar.definir();
    };
    voo->run();
    EXPECT_LT(esperas.size(), LIMITE) << "the loop never reached its stop";
    EXPECT_TRUE(voo->terminou());
    for (auto& m : drenar(*fila)) ms_.push_back(std::move(m));
    return std::move(ms_);
  }

  Json registro_salvo() const { return Json::parse(ler_arquivo(arq)); }
};

// How many of the log lines `ls` are exactly `l`.
inline int contar_linhas(const std::vector<std::string>& ls, const std::string& l) {
  return static_cast<int>(std::count(ls.begin(), ls.end(), l));
}

}  // namespace darevuze::voo::teste
