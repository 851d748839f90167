#include "site/site.h"

#include "base/texto.h"
#include "site/http.h"
#include "site/origem.h"

namespace darevuze::site {

namespace {

std::string sem_barras_finais(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

[[noreturn]] void erro_http(long codigo, const std::string& corpo) {
  // Not followed: the key stays with the address the pilot set.
  if (codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307 || codigo == 308)
    throw ErroSite("O site mudou de endereço (resposta " + std::to_string(codigo) +
                       "). Confira o endereço do site em Configurações.",
                   static_cast<int>(codigo));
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

Site::Site(std::string url, std::string chave, double timeout_s, std::shared_ptr<const Canal> canal)
    : Site(std::move(url), std::move(chave), OpcoesSite{timeout_s, std::move(canal), {}}) {}

Site::Site(std::string url, std::string chave, OpcoesSite opcoes)
    : url_(sem_barras_finais(std::move(url))), chave_(aparar(chave)), opcoes_(std::move(opcoes)) {
  if (!(opcoes_.timeout_s > 0)) opcoes_.timeout_s = 25.0;
}

Site Site::sem_chave() const {
  return Site(url_, "", opcoes_);
}

Json Site::chamar(std::string_view metodo, std::string_view caminho,
                  const std::optional<Json>& corpo) const {
  if (opcoes_.canal && *opcoes_.canal) return (*opcoes_.canal)(*this, metodo, caminho, corpo);
  if (auto motivo = motivo_sem_tls(url_))
    throw ErroSite("Sem conexão com o site (" + *motivo + ")");
  http::Pedido p;
  // Plain http only where the check above allowed it.
  p.so_https = !http_local(url_);
  p.ca_teste_pem = opcoes_.ca_teste_pem;
  p.metodo = metodo;
  p.endereco = url_ + std::string(caminho);
  p.cabecalhos = {"Authorization: Bearer " + chave_, "Content-Type: application/json",
                  "User-Agent: Darevuze/" + std::string(VERSAO),
                  // Without this curl waits for a 100 reply before sending a large body.
                  "Expect:"};
  if (corpo) p.corpo = json_texto(*corpo);
  p.timeout_s = opcoes_.timeout_s;

  http::Resposta r;
  try {
    r = http::enviar(p);
  } catch (const http::FalhaTransporte& f) {
    if (f.sem_conexao) throw ErroSite(std::string("Sem conexão com o site (") + f.what() + ")");
    throw ErroSite(std::string("Falha na resposta do site (") + f.what() + ")");
  }
  if (r.status < 200 || r.status > 299) erro_http(r.status, r.corpo);

  try {
    // The JSON reader also rejects text that is not UTF-8.
    return Json::parse(r.corpo);
  } catch (const std::exception& e) {
    throw ErroSite(std::string("Resposta inválida do site (") + e.what() + ")");
  }
}

}  // namespace darevuze::site
