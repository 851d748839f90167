/*
 * Splits an address into scheme, host and port from its text alone, and uses the result to tell
 * whether two addresses share a site and whether one would be called in clear text. The parser
 * origem is the base: mesmo_site compares two of its results, http_local looks at its scheme and
 * host, and motivo_sem_tls combines both into a refusal clause or nullopt. Nothing is kept between
 * calls, so they may come in any order.
 */
#include "site/origem.h"

#include <algorithm>
#include <cctype>

namespace darevuze::site {

namespace {

std::string minusculas(std::string_view s) {
  std::string r(s);
  // The lambda takes unsigned char because std::tolower is undefined for the negative values that
  // non-ASCII bytes have where char is signed.
  std::transform(r.begin(), r.end(), r.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

// Only `s` is folded, so `prefixo` must be given in lower case.
bool comeca(std::string_view s, std::string_view prefixo) {
  return s.size() >= prefixo.size() && minusculas(s.substr(0, prefixo.size())) == prefixo;
}

}  // namespace

std::optional<Origem> origem(std::string_view url) {
  Origem o;
  if (comeca(url, "https://"))
    o = {"https", "", 443};
  else if (comeca(url, "http://"))
    o = {"http", "", 80};
  else
    return std::nullopt;
  // Anything a parser could read two ways is not a plain address.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F || c == '\\' || c == '@') return std::nullopt;
  const std::string_view resto = url.substr(o.esquema.size() + 3);
  const std::string_view autoridade = resto.substr(0, resto.find_first_of("/?#"));
  std::string_view host = autoridade, porta;
  if (!autoridade.empty() && autoridade.front() == '[') {
    // The literal's own colons are not port separators, so the bracket is closed first:
    // "[::1]:8080" gives host "[::1]" and port "8080".
    const auto fim = autoridade.find(']');
    if (fim == std::string_view::npos) return std::nullopt;
    host = autoridade.substr(0, fim + 1);
    const std::string_view depois = autoridade.substr(fim + 1);
    if (!depois.empty()) {
      if (depois.front() != ':') return std::nullopt;
      porta = depois.substr(1);
    }
  } else if (const auto p = autoridade.find(':'); p != std::string_view::npos) {
    host = autoridade.substr(0, p);
    porta = autoridade.substr(p + 1);
  }
  if (host.empty()) return std::nullopt;
  if (autoridade.find(':') != std::string_view::npos && host.front() != '[' && porta.empty())
    return std::nullopt;
  if (!porta.empty()) {
    // Five digits at most keep std::stoi from overflowing; 0 and values such as 70000 fall to the
    // range check below.
    if (porta.size() > 5 ||
        !std::all_of(porta.begin(), porta.end(), [](unsigned char c) { return std::isdigit(c); }))
      return std::nullopt;
    o.porta = std::stoi(std::string(porta));
    if (o.porta < 1 || o.porta > 65535) return std::nullopt;
  }
  o.host = minusculas(host);
  return o;
}

bool mesmo_site(std::string_view a, std::string_view b) {
  const auto oa = origem(a);
  const auto ob = origem(b);
  if (oa && ob) return *oa == *ob;
  // When just one address parses, they differ.
  return !oa && !ob && a == b;
}

bool http_local(std::string_view url) {
  // The transport reads an address without a scheme as http://.
  const std::string lido =
      url.find("://") == std::string_view::npos ? "http://" + std::string(url) : std::string(url);
  const auto o = origem(lido);
  return o && o->esquema == "http" &&
         (o->host == "127.0.0.1" || o->host == "[::1]" || o->host == "localhost");
}

std::optional<std::string> motivo_sem_tls(std::string_view url) {
  // "http:" with any number of slashes: the transport reads "http:/host" too. An
  // address without a scheme that names no host is refused by the transport itself.
  const bool sem_esquema = url.find("://") == std::string_view::npos && !comeca(url, "http:");
  const bool http = comeca(url, "http:") || (sem_esquema && origem("http://" + std::string(url)));
  if (!http || http_local(url)) return std::nullopt;
  return "http:// não tem criptografia, e a chave iria aberta pela rede; use https://";
}

}  // namespace darevuze::site
