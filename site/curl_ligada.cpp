// libcurl linked into the program (the Windows build: static, Schannel).
#include "site/curl_api.h"
#include "site/http.h"

namespace darevuze::site::http {

const ApiCurl& curl() {
  static const ApiCurl api = [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw FalhaTransporte("falha ao iniciar o cliente HTTP", true);
    return ApiCurl{(curl_global_init),  (curl_easy_init),     (curl_easy_setopt),
                   (curl_easy_perform), (curl_easy_getinfo),  (curl_easy_cleanup),
                   (curl_slist_append), (curl_slist_free_all)};
  }();
  return api;
}

}  // namespace darevuze::site::http
