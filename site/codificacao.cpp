/*
 * Percent-encodes text byte by byte in a single pass, copying the permitted ASCII characters and
 * escaping the rest.
 */
#include "site/codificacao.h"

namespace darevuze::site {

std::string por_cento(std::string_view valor, std::string_view livres, bool espaco_mais) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(valor.size());
  for (const char ch : valor) {
    const auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // Bytes from 0x80 up are escaped even if `livres` contains them: "é" (C3 A9) becomes "%C3%A9".
    if (alnum || (c < 0x80 && livres.find(ch) != std::string_view::npos)) {
      r += ch;
    } else if (c == ' ' && espaco_mais) {
      r += '+';
    } else {
      r += '%';
      r += HEX[c >> 4];
      r += HEX[c & 0xF];
    }
  }
  return r;
}

}  // namespace darevuze::site
