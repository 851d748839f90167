#include "site/site.h"

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace darevuze::site {

namespace {

void iniciar_curl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw ErroSite("Sem conexão com o site (falha ao iniciar o cliente HTTP)");
  });
}

bool branco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string aparar(std::string s) {
  std::size_t ini = 0, fim = s.size();
  while (ini < fim && branco(s[ini])) ++ini;
  while (fim > ini && branco(s[fim - 1])) --fim;
  return s.substr(ini, fim - ini);
}

std::string sem_barras_finais(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::size_t guardar(char* dados, std::size_t tam, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tam * n);
  return tam * n;
}

// Failures before the request reached the site: the pilot is told there is no connection.
bool inalcancavel(CURLcode c) {
  switch (c) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SEND_ERROR:
      return true;
    default:
      return false;
  }
}

struct Lista {
  curl_slist* p = nullptr;
  ~Lista() { curl_slist_free_all(p); }
  void mais(const std::string& s) {
    curl_slist* n = curl_slist_append(p, s.c_str());
    if (!n) throw ErroSite("Sem memória para montar o pedido ao site");
    p = n;
  }
};

struct Manivela {
  CURL* h = curl_easy_init();
  ~Manivela() {
    if (h) curl_easy_cleanup(h);
  }
};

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

Site::Site(std::string url, std::string chave, double timeout_s)
    : url_(sem_barras_finais(std::move(url))), chave_(aparar(std::move(chave))),
      timeout_s_(timeout_s > 0 ? timeout_s : 25.0) {}

Json Site::chamar(std::string_view metodo, std::string_view caminho,
                  const std::optional<Json>& corpo) const {
  iniciar_curl();
  Manivela m;
  if (!m.h) throw ErroSite("Sem memória para montar o pedido ao site");
  CURL* h = m.h;

  const std::string endereco = url_ + std::string(caminho);
  const std::string metodo_s(metodo);
  std::string texto;
  if (corpo) texto = json_texto(*corpo);

  Lista cab;
  cab.mais("Authorization: Bearer " + chave_);
  cab.mais("Content-Type: application/json");
  cab.mais("User-Agent: Darevuze/" + std::string(VERSAO));
  // Without this curl waits for a 100 reply before sending a large body.
  cab.mais("Expect:");

  char motivo[CURL_ERROR_SIZE] = {0};
  std::string resposta;
  const long espera_ms = static_cast<long>(std::ceil(timeout_s_ * 1000.0));
  const long espera_s = static_cast<long>(std::ceil(timeout_s_));

  curl_easy_setopt(h, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab.p);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, motivo);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  // One limit for the connection and one for each wait on the reply: a slow but
  // live reply is not cut by a total time-out.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, espera_ms);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, espera_s);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
#ifdef _WIN32
  // Windows' own certificate store.
  curl_easy_setopt(h, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta);

  if (corpo) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(texto.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, texto.c_str());
    if (metodo_s != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo_s.c_str());
  } else if (metodo_s == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (metodo_s == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo_s.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    const std::string desc = motivo[0] ? std::string(motivo) : curl_easy_strerror(rc);
    long enviado = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &enviado);
    // A time-out before a byte of the request went out is a connection time-out.
    if (inalcancavel(rc) || (rc == CURLE_OPERATION_TIMEDOUT && enviado == 0))
      throw ErroSite("Sem conexão com o site (" + desc + ")");
    throw ErroSite("Falha na resposta do site (" + desc + ")");
  }

  long codigo = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &codigo);
  if (codigo < 200 || codigo > 299) erro_http(codigo, resposta);

  try {
    // The JSON reader also rejects text that is not UTF-8.
    return Json::parse(resposta);
  } catch (const std::exception& e) {
    throw ErroSite(std::string("Resposta inválida do site (") + e.what() + ")");
  }
}

}  // namespace darevuze::site
