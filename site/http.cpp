#include "site/http.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>
#include <string>

namespace darevuze::site::http {

namespace {

void iniciar_curl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw FalhaTransporte("falha ao iniciar o cliente HTTP", true);
  });
}

std::size_t guardar(char* dados, std::size_t tam, std::size_t n, void* destino) {
  static_cast<std::string*>(destino)->append(dados, tam * n);
  return tam * n;
}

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
    if (!n) throw FalhaTransporte("sem memória para montar o pedido", true);
    p = n;
  }
};

struct Manivela {
  CURL* h = curl_easy_init();
  ~Manivela() {
    if (h) curl_easy_cleanup(h);
  }
};

}  // namespace

Resposta enviar(const Pedido& p) {
  iniciar_curl();
  Manivela m;
  if (!m.h) throw FalhaTransporte("sem memória para montar o pedido", true);
  CURL* h = m.h;

  const std::string metodo(p.metodo);
  Lista cab;
  for (const auto& c : p.cabecalhos) cab.mais(c);

  char motivo[CURL_ERROR_SIZE] = {0};
  Resposta r;
  const double t = p.timeout_s > 0 ? p.timeout_s : 25.0;
  const long espera_ms = static_cast<long>(std::ceil(t * 1000.0));
  const long espera_s = static_cast<long>(std::ceil(t));

  curl_easy_setopt(h, CURLOPT_URL, p.endereco.c_str());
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
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &r.corpo);

  if (p.corpo) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, p.corpo->c_str());
    if (metodo != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  } else if (metodo == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (metodo == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    const std::string desc = motivo[0] ? std::string(motivo) : curl_easy_strerror(rc);
    long enviado = 0;
    curl_easy_getinfo(h, CURLINFO_REQUEST_SIZE, &enviado);
    // A time-out before a byte of the request went out is a connection time-out.
    throw FalhaTransporte(desc,
                          inalcancavel(rc) || (rc == CURLE_OPERATION_TIMEDOUT && enviado == 0));
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  // curl's own wording for the statuses it fails on by itself (400 and up).
  if (p.falhar_com_status && (r.status < 200 || r.status > 299))
    throw FalhaTransporte("The requested URL returned error: " + std::to_string(r.status), false);
  return r;
}

}  // namespace darevuze::site::http
