#pragma once

// Window tests against the local airline site running in the test's process.

#include <memory>
#include <sstream>

#include "apoio.h"
#include "base/relogio.h"
#include "tools/site-local/servidor_local.h"

namespace darevuze::ui::teste {

class ComSiteLocal : public Janela {
 protected:
  void SetUp() override {
    Janela::SetUp();
    site_local::OpcoesServidor o;
    o.banco = std::filesystem::path(pasta.path().toStdU16String()) / "site.db";
    o.iteracoes_senha = 1000;
    o.log = &log_servidor;
    o.relogio = &relogio;
    servidor = std::make_unique<site_local::ServidorLocal>(o);
    servidor->companhia().definir_piloto("ZIV001", "senha-de-teste");
    servidor->iniciar(0);
  }
  void TearDown() override {
    Janela::TearDown();
    servidor->parar();
  }

  // Noon in Brasília on a Friday, so the day's timetable has free legs ahead.
  RelogioVirtual relogio{1741359600.0};
  std::ostringstream log_servidor;
  std::unique_ptr<site_local::ServidorLocal> servidor;
};

}  // namespace darevuze::ui::teste
