// libcurl opened on the first request (builds other than Windows).
#include <dlfcn.h>

#include <string>

#include "site/curl_api.h"
#include "site/http.h"

namespace darevuze::site::http {

namespace {

// The library's ABI name, the same since 2006.
constexpr const char* BIBLIOTECA = "libcurl.so.4";

template <typename F>
void achar(void* lib, const char* nome, F& destino) {
  void* f = dlsym(lib, nome);
  if (!f) throw FalhaTransporte(std::string("a libcurl instalada não tem ") + nome, false);
  destino = reinterpret_cast<F>(f);
}

ApiCurl carregar() {
  // Never closed: the process keeps it once it has made a request.
  void* lib = dlopen(BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    throw FalhaTransporte(std::string("o cliente HTTP (") + BIBLIOTECA +
                              ") não pôde ser carregado" +
                              (e ? std::string(": ") + e : std::string()),
                          false);
  }
  ApiCurl a{};
  achar(lib, "curl_global_init", a.global_init);
  achar(lib, "curl_easy_init", a.easy_init);
  achar(lib, "curl_easy_setopt", a.easy_setopt);
  achar(lib, "curl_easy_perform", a.easy_perform);
  achar(lib, "curl_easy_getinfo", a.easy_getinfo);
  achar(lib, "curl_easy_cleanup", a.easy_cleanup);
  achar(lib, "curl_slist_append", a.slist_append);
  achar(lib, "curl_slist_free_all", a.slist_free_all);
  if (a.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw FalhaTransporte("falha ao iniciar o cliente HTTP", true);
  return a;
}

}  // namespace

const ApiCurl& curl() {
  // A failed load throws and is tried again on the next request.
  static const ApiCurl api = carregar();
  return api;
}

}  // namespace darevuze::site::http
