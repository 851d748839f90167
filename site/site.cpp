/*
 * Carries out one JSON exchange with the airline site per call. Site::chamar either hands the call
 * to the substitute channel or builds the request, sends it, checks the status and parses the
 * reply. Transport failures, statuses outside 2xx and unreadable replies are all turned into
 * ErroSite. Nothing is retried, and no member changes after construction.
 */
#include "site/site.h"

#include "base/texto.h"
#include "site/http.h"

namespace darevuze::site {

namespace {

std::string sem_barras_finais(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// Parsing without exceptions yields a discarded value for a body such as an HTML error page. That
// is no object, so the generic text is used, as in "Erro 502 do site".
[[noreturn]] void erro_http(long codigo, const std::string& corpo) {
  // Only an object with a non-empty text "erro" carries the site's own message.
  Json j = Json::parse(corpo, nullptr, false);
  if (j.is_object()) {
    auto it = j.find("erro");
    if (it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      throw ErroSite(it->get<std::string>(), static_cast<int>(codigo));
  }
  throw ErroSite("Erro " + std::to_string(codigo) + " do site", static_cast<int>(codigo));
}

}  // namespace

// A timeout of zero, below zero or NaN fails the comparison and becomes 25 s.
Site::Site(std::string url, std::string chave, double timeout_s, std::shared_ptr<const Canal> canal)
    : url_(sem_barras_finais(std::move(url))),
      chave_(aparar(chave)),
      timeout_s_(timeout_s > 0 ? timeout_s : 25.0),
      canal_(std::move(canal)) {}

Json Site::chamar(std::string_view metodo, std::string_view caminho,
                  const std::optional<Json>& corpo) const {
  // Both the pointer and the function are tested, since calling an empty std::function throws; an
  // empty one falls through to the network.
  if (canal_ && *canal_) return (*canal_)(*this, metodo, caminho, corpo);
  http::Pedido p;
  p.metodo = metodo;
  p.endereco = url_ + std::string(caminho);
  p.cabecalhos = {"Authorization: Bearer " + chave_, "Content-Type: application/json",
                  "User-Agent: Darevuze/" + std::string(VERSAO),
                  // Without this curl waits for a 100 reply before sending a large body.
                  "Expect:"};
  if (corpo) p.corpo = json_texto(*corpo);
  p.timeout_s = timeout_s_;

  http::Resposta r;
  try {
    r = http::enviar(p);
  } catch (const http::FalhaTransporte& f) {
    if (f.sem_conexao) throw ErroSite(std::string("Sem conexão com o site (") + f.what() + ")");
    throw ErroSite(std::string("Falha na resposta do site (") + f.what() + ")");
  }
  // A 3xx status that gets this far counts as an error too.
  if (r.status < 200 || r.status > 299) erro_http(r.status, r.corpo);

  // An empty body is not valid JSON, so even a successful reply must carry some.
  try {
    // The JSON reader also rejects text that is not UTF-8.
    return Json::parse(r.corpo);
  } catch (const std::exception& e) {
    throw ErroSite(std::string("Resposta inválida do site (") + e.what() + ")");
  }
}

}  // namespace darevuze::site
