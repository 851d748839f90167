// Trimming and whole numbers from JSON: one copy shared by the site client, the
// tracker, the flight worker and the local site.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/texto.h"

namespace darevuze {
namespace {

TEST(Aparar, SoBrancosDasPontas) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  ZIV001 ", "ZIV001"},
      {"\tjosé@exemplo.com\r\n", "josé@exemplo.com"},
      {"a  b", "a  b"},
      {" s3nha com espaço ", "s3nha com espaço"},
      // A no-break space (U+00A0) is not a blank here: UTF-8 bytes stay whole.
      {"\xc2\xa0x\xc2\xa0", "\xc2\xa0x\xc2\xa0"},
  };
  for (const auto& [entrada, esperado] : casos) {
    SCOPED_TRACE(entrada);
    EXPECT_EQ(aparar(entrada), esperado);
  }
}

// Windows libraries (libcurl over Schannel among them) hand over the system's
// own messages in the ANSI code page: "não" arrived as "n\xE3o" and was shown
// as "n�o".
TEST(Utf8DoWindows, CodePageDoWindowsViraUtf8EUtf8Fica) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"", ""},
      {"Couldn't connect to server", "Couldn't connect to server"},
      {"A cadeia de certificados n\xe3o \xe9 confi\xe1"
       "vel",
       "A cadeia de certificados não é confiável"},
      {"Conex\xe3o recusada \x96 tente de novo \x85", "Conexão recusada – tente de novo …"},
      {"\x93"
       "aspas\x94 \x80 \xaa",
       "“aspas” € ª"},
      // Already UTF-8: left alone, also when it could read as Windows-1252.
      {"não é confiável", "não é confiável"},
      {"\xc3\xa3", "ã"},
      // Bytes Windows-1252 leaves undefined.
      {"a\x81"
       "b\x9d",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"},
      // Not UTF-8: a lone lead byte, an overlong form, a surrogate.
      {"fim \xc3", "fim Ã"},
      {"\xc0\xaf", "À¯"},
      {"\xed\xa0\x80", "í\xc2\xa0€"},
  };
  for (const auto& [entrada, esperado] : casos) {
    SCOPED_TRACE(entrada);
    EXPECT_EQ(utf8_do_windows(entrada), esperado);
  }
}

TEST(InteiroJson, InteirosEDecimaisSemFracao) {
  const std::optional<long long> nada;
  const long long maior = std::numeric_limits<long long>::max();
  const std::vector<std::pair<Json, std::optional<long long>>> casos = {
      {Json(30), 30},
      {Json(-7), -7},
      {Json(30.0), 30},
      {Json(-2.0), -2},
      {Json(2.5), nada},
      {Json(static_cast<unsigned long long>(maior)), maior},
      {Json(static_cast<unsigned long long>(maior) + 1), nada},
      {Json(1e19), nada},
      {Json(std::numeric_limits<double>::infinity()), nada},
      {Json("30"), nada},
      {Json(true), nada},
      {Json(nullptr), nada},
      {Json::array({1}), nada},
  };
  for (const auto& [v, esperado] : casos) {
    SCOPED_TRACE(v.dump());
    EXPECT_EQ(inteiro_json(v), esperado);
  }
}

}  // namespace
}  // namespace darevuze
