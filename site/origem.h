#pragma once

// Which site an address names (scheme, host, port) and whether the key may
// travel to it. Judged by the address as written, never by what a name resolves to.

#include <optional>
#include <string>
#include <string_view>

namespace darevuze::site {

// Scheme and host in lower case; the port written, else the scheme's own
// (80, 443). nullopt for an address that is not http:// or https://, or that is
// not plainly "scheme://host[:port][/...]" (user info, blanks, a backslash).
struct Origem {
  std::string esquema;
  std::string host;  // an IPv6 literal keeps its brackets: "[::1]"
  int porta = 0;
  bool operator==(const Origem&) const = default;
};
std::optional<Origem> origem(std::string_view url);

// Both addresses name the same site. Two addresses that are not plain both are
// the same only when written the same.
bool mesmo_site(std::string_view a, std::string_view b);

// `url` is http:// (or has no scheme, which the transport reads as http://) to
// this machine as written: 127.0.0.1, ::1 or localhost.
bool http_local(std::string_view url);

// Why a call to `url` would carry the key in clear text over the network: an
// http: address of any host but this machine (127.0.0.1, ::1, localhost, as
// written). A short Portuguese clause; nullopt when the address may be used.
std::optional<std::string> motivo_sem_tls(std::string_view url);

}  // namespace darevuze::site
