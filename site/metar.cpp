#include "site/metar.h"

#include <stdexcept>

#include "site/codificacao.h"
#include "site/http.h"
#include "site/site.h"

namespace darevuze::site {

std::string ids_metar(const std::vector<std::string>& codigos) {
  std::string juntos;
  for (const auto& c : codigos) {
    if (c.empty()) continue;
    if (!juntos.empty()) juntos += ',';
    juntos += c;
  }
  return por_cento(juntos, "_.-~/");
}

std::map<std::string, Json> metar(const std::vector<std::string>& codigos, std::string_view base,
                                  double timeout_s) {
  const std::string ids = ids_metar(codigos);
  if (ids.empty()) return {};

  std::string endereco(base);
  while (!endereco.empty() && endereco.back() == '/') endereco.pop_back();
  http::Pedido p;
  p.endereco = endereco + "/api/data/metar?format=json&ids=" + ids;
  // The User-Agent alone: curl's default Accept goes too, so nothing else is said.
  p.cabecalhos = {"User-Agent: Darevuze/" + std::string(VERSAO), "Accept:"};
  p.timeout_s = timeout_s;
  p.falhar_com_status = true;

  std::string corpo;
  try {
    corpo = http::enviar(p).corpo;
  } catch (const http::FalhaTransporte& f) {
    throw std::runtime_error(f.what());
  }
  return ler_metar(corpo);
}

std::map<std::string, Json> ler_metar(std::string_view corpo) {
  if (corpo.empty()) corpo = "[]";
  std::map<std::string, Json> r;
  try {
    // The reader rejects text that is not UTF-8, a value that is not a list, an
    // item that is not an object or has no text "icaoId".
    const Json lista = Json::parse(corpo);
    for (const Json& relatorio : lista.get<std::vector<Json>>())
      r[relatorio.at("icaoId").get<std::string>()] = relatorio;
  } catch (const Json::exception& e) {
    throw std::runtime_error(e.what());
  }
  return r;
}

}  // namespace darevuze::site
