#include "site/http.h"

#include <cmath>
#include <string>

#include "base/texto.h"
#include "site/curl_api.h"
#ifdef _WIN32
#include "site/origem.h"
#include "site/tls_windows.h"
#endif

namespace darevuze::site::http {

namespace {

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

// The pilot's words for each failure the transport can give a call, leading the
// transport's own description (in the system's code page on Windows).
std::string em_portugues(CURLcode c) {
  switch (c) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "endereço inválido (use http:// ou https://)";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "o proxy não foi encontrado";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "o endereço não foi encontrado (sem internet, ou o nome está errado)";
    case CURLE_COULDNT_CONNECT:
      return "o servidor não aceitou a conexão";
    case CURLE_OPERATION_TIMEDOUT:
      return "o servidor demorou demais para responder";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return "a conexão segura (HTTPS) falhou";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return "o certificado do servidor não foi aceito";
    case CURLE_SEND_ERROR:
      return "o pedido não pôde ser enviado";
    case CURLE_RECV_ERROR:
      return "a resposta foi interrompida";
    case CURLE_GOT_NOTHING:
      return "o servidor fechou a conexão sem responder";
    case CURLE_PARTIAL_FILE:
      return "a resposta chegou incompleta";
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
      return "resposta incompreensível do servidor";
    case CURLE_TOO_MANY_REDIRECTS:
      return "redirecionamentos demais";
    case CURLE_OUT_OF_MEMORY:
      return "sem memória";
    case CURLE_WRITE_ERROR:
      return "a resposta não pôde ser guardada";
    default:
      return "falha de comunicação (erro " + std::to_string(static_cast<int>(c)) + " da libcurl)";
  }
}

struct Lista {
  curl_slist* p = nullptr;
  ~Lista() { curl().slist_free_all(p); }
  void mais(const std::string& s) {
    curl_slist* n = curl().slist_append(p, s.c_str());
    if (!n) throw FalhaTransporte("sem memória para montar o pedido", true);
    p = n;
  }
};

#ifdef _WIN32
// What the check before the request needs, and what it found.
struct Conferencia {
  CURL* h = nullptr;
  std::string host;
  const std::string* ca_teste_pem = nullptr;
  bool tls = true;
  std::string falha;
};

// After the handshake, before a byte of the request: the server's chain and
// name checked by Windows itself, whatever Schannel did (wine's checks nothing).
int antes_do_pedido(void* dados, char*, char*, int, int) {
  auto* c = static_cast<Conferencia*>(dados);
  if (auto f = conferir_servidor(c->h, c->host, *c->ca_teste_pem, c->tls)) {
    c->falha = *f;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}
#endif

struct Manivela {
  CURL* h = curl().easy_init();
  ~Manivela() {
    if (h) curl().easy_cleanup(h);
  }
};

}  // namespace

Resposta enviar(const Pedido& p) {
  const ApiCurl& c = curl();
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

  c.easy_setopt(h, CURLOPT_URL, p.endereco.c_str());
  c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, p.so_https ? "https" : "http,https");
  c.easy_setopt(h, CURLOPT_HTTPHEADER, cab.p);
  c.easy_setopt(h, CURLOPT_ERRORBUFFER, motivo);
  c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  c.easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
  // One limit for the connection and one for each wait on the reply: a slow but
  // live reply is not cut by a total time-out.
  c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, espera_ms);
  c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, espera_s);
  c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
#ifndef _WIN32
  curl_blob ca{const_cast<char*>(p.ca_teste_pem.data()), p.ca_teste_pem.size(), CURL_BLOB_COPY};
  if (!p.ca_teste_pem.empty()) c.easy_setopt(h, CURLOPT_CAINFO_BLOB, &ca);
#else
  // A test's own root is judged by our check below alone, which is what the
  // test is for: Schannel (and curl's check of a CA file) stays out of it.
  if (!p.ca_teste_pem.empty()) {
    c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  Conferencia conf;
  conf.h = h;
  if (const auto o = origem(p.endereco)) conf.host = o->host;
  conf.ca_teste_pem = &p.ca_teste_pem;
  conf.tls = p.so_https;
  c.easy_setopt(h, CURLOPT_PREREQFUNCTION, antes_do_pedido);
  c.easy_setopt(h, CURLOPT_PREREQDATA, &conf);
  // Windows' own certificate store, and revocation checked where the check can
  // be made: behind an antivirus that scans HTTPS, or a firewall that blocks the
  // revocation servers, Schannel's strict check fails every call.
  c.easy_setopt(h, CURLOPT_SSL_OPTIONS,
                static_cast<long>(CURLSSLOPT_NATIVE_CA | CURLSSLOPT_REVOKE_BEST_EFFORT));
#endif
  c.easy_setopt(h, CURLOPT_WRITEFUNCTION, guardar);
  c.easy_setopt(h, CURLOPT_WRITEDATA, &r.corpo);

  if (p.corpo) {
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.corpo->size()));
    c.easy_setopt(h, CURLOPT_POSTFIELDS, p.corpo->c_str());
    if (metodo != "POST") c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  } else if (metodo == "GET") {
    c.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (metodo == "POST") {
    c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    c.easy_setopt(h, CURLOPT_POSTFIELDS, "");
  } else {
    c.easy_setopt(h, CURLOPT_CUSTOMREQUEST, metodo.c_str());
  }

  const CURLcode rc = c.easy_perform(h);
#ifdef _WIN32
  if (rc == CURLE_ABORTED_BY_CALLBACK && !conf.falha.empty())
    throw FalhaTransporte("o certificado do servidor não foi aceito — " + conf.falha, true);
#endif
  if (rc != CURLE_OK) {
    // curl's own words after ours, for whoever looks into it: on Windows they
    // may come from the system in its code page ("n\xE3o"), never shown garbled.
    std::string desc = em_portugues(rc);
    if (motivo[0]) desc += " — " + utf8_do_windows(motivo);
    long enviado = 0;
    c.easy_getinfo(h, CURLINFO_REQUEST_SIZE, &enviado);
    // A time-out before a byte of the request went out is a connection time-out.
    throw FalhaTransporte(desc,
                          inalcancavel(rc) || (rc == CURLE_OPERATION_TIMEDOUT && enviado == 0));
  }
  c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  // curl's own wording for the statuses it fails on by itself (400 and up).
  if (p.falhar_com_status && (r.status < 200 || r.status > 299))
    throw FalhaTransporte("The requested URL returned error: " + std::to_string(r.status), false);
  return r;
}

}  // namespace darevuze::site::http
