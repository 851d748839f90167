// Every reply parser of the site messages, fed what a site could answer: the
// first byte picks the parser, the rest is the reply body, read as the site
// client reads it. A parser either returns a record or throws ErroSite; any
// other exception, a crash or a hang is a fault. The last pick is the METAR
// service's reply, read from the raw body; it fails with std::runtime_error.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/json.h"
#include "site/mensagens.h"
#include "site/metar.h"
#include "tests/fuzz/apoio_fuzz.h"

namespace {

using darevuze::Json;
namespace s = darevuze::site;

// What the window does with ids: their text form and the digits test.
void usar_id(const Json& id) {
  s::codificar_componente(s::texto_id(id));
  s::id_so_digitos(id);
}

const std::vector<std::function<void(const Json&)>>& leitores() {
  static const std::vector<std::function<void(const Json&)>> l = {
      [](const Json& j) { s::ler_chave(j); },
      [](const Json& j) {
        const auto p = s::ler_perfil(j);
        for (const auto& r : p.reservas) usar_id(r.id);
        if (p.voo_aberto) usar_id(p.voo_aberto->id);
      },
      [](const Json& j) { s::ler_aeroportos(j); },
      [](const Json& j) { s::ler_voos_dia(j); },
      [](const Json& j) { s::ler_conexoes(j); },
      [](const Json& j) {
        const auto b = s::ler_briefing(j);
        usar_id(b.reserva.id);
        if (b.ofp) b.ofp->em_kg();
      },
      [](const Json& j) { usar_id(s::ler_info_voo(j).voo_id); },
      [](const Json& j) { s::ler_resposta_fim(j); },
      [](const Json& j) {
        for (const auto& e : s::ler_historico(j)) usar_id(e.id);
      },
      [](const Json& j) { s::ler_detalhe_voo(j); },
      [](const Json& j) {
        const auto e = s::ler_estatisticas(j);
        for (long long f = 0; f <= 5; ++f) e.pousos_na_faixa(f);
      },
      [](const Json& j) { s::ler_reserva(j, s::OrigemReserva::perfil); },
      [](const Json& j) { s::ler_reserva(j, s::OrigemReserva::briefing); },
      [](const Json& j) { s::ler_plano_voo(j); },
      [](const Json& j) { s::ler_viagem(j); },
  };
  return l;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  if (tamanho == 0) return 0;
  const auto& l = leitores();
  const std::size_t escolha = dados[0] % (l.size() + 1);
  if (escolha == l.size()) {
    try {
      for (const auto& [codigo, relatorio] :
           s::ler_metar({reinterpret_cast<const char*>(dados + 1), tamanho - 1}))
        darevuze::json_texto(relatorio);
      darevuze::fuzz::marcar_aceita();
    } catch (const std::runtime_error& e) {
      darevuze::json_texto(Json(e.what()));
    }
    return 0;
  }
  const auto& ler = l[escolha];
  // The site client turns a body that is not JSON into ErroSite before any parser.
  const Json j = Json::parse(dados + 1, dados + tamanho, nullptr, false);
  if (j.is_discarded()) return 0;
  try {
    ler(j);
    darevuze::fuzz::marcar_aceita();
  } catch (const s::ErroSite& e) {
    // The message goes to the pilot: it must be printable as JSON text too.
    darevuze::json_texto(Json(e.what()));
  }
  return 0;
}
