#pragma once

// Windows only: the server's certificate of a finished handshake, checked by the
// system (chain to a root of the user's store, the SSL policy with the host name).

#include <curl/curl.h>

#include <optional>
#include <string>

namespace darevuze::site::http {

// nullopt when the chain and the name are good, or (`tls` false: plain http
// allowed) the connection has no TLS;
// otherwise the reason, in Portuguese. `ca_teste_pem` (tests only): a chain that
// ends in that certificate counts as trusted. Called inside curl's pre-request
// callback.
std::optional<std::string> conferir_servidor(CURL* h, const std::string& host,
                                             const std::string& ca_teste_pem, bool tls);

}  // namespace darevuze::site::http
