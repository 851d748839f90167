#pragma once

// The libcurl calls the HTTP exchange makes, reached through a table: linked in
// on Windows (static, Schannel); elsewhere the library is opened on the first
// call, since loading Debian's libcurl (OpenSSL, GnuTLS, Kerberos, LDAP behind
// it) costs about 5 MB before any request, on a screen that may never make one.

#include <curl/curl.h>

namespace darevuze::site::http {

struct ApiCurl {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* h, CURLoption opcao, ...);
  CURLcode (*easy_perform)(CURL* h);
  CURLcode (*easy_getinfo)(CURL* h, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* h);
  curl_slist* (*slist_append)(curl_slist* lista, const char* texto);
  void (*slist_free_all)(curl_slist* lista);
};

// Loaded and initialised once (curl_global_init included), on the first call;
// any thread. Throws FalhaTransporte when the library cannot be loaded.
const ApiCurl& curl();

}  // namespace darevuze::site::http
