/*
 * Trims blanks and converts Windows-1252 text to UTF-8. The conversion first validates the whole
 * input as UTF-8 and returns it unchanged if it passes; otherwise each byte becomes one code
 * point, through a table or directly, and is encoded again.
 */
#include "base/texto.h"

namespace darevuze {

namespace {
// The C locale's blanks, fixed here so the window's locale cannot change them.
constexpr std::string_view BRANCOS = " \t\n\v\f\r";
}  // namespace

std::string aparar(std::string_view s) {
  const auto ini = s.find_first_not_of(BRANCOS);
  if (ini == std::string_view::npos) return {};
  const auto fim = s.find_last_not_of(BRANCOS);
  return std::string(s.substr(ini, fim - ini + 1));
}

namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character.
constexpr char16_t CP1252_80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool utf8_valido(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int resto = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // C0 and C1 could only start overlong forms, so the range leaves them out and two-byte forms
      // need no check below.
      resto = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      resto = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      resto = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte must lie inside the text: for a text of just C3, 0 + 1 >= 1
    // refuses it.
    if (i + static_cast<std::size_t>(resto) >= s.size()) return false;
    for (int k = 1; k <= resto; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((resto == 2 && cp < 0x800) || (resto == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(resto) + 1;
  }
  return true;
}

// Stops at three bytes, enough up to U+FFFF; the table's values, the direct bytes and U+FFFD all
// fit.
void mais_utf8(std::string& r, char32_t cp) {
  if (cp < 0x80) {
    r += static_cast<char>(cp);
  } else if (cp < 0x800) {
    r += static_cast<char>(0xC0 | (cp >> 6));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    r += static_cast<char>(0xE0 | (cp >> 12));
    r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    r += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string utf8_do_windows(std::string_view s) {
  // All or nothing: one invalid byte sends the whole text through the byte mapping, including any
  // valid multibyte sequences in it.
  if (utf8_valido(s)) return std::string(s);
  std::string r;
  r.reserve(s.size() + s.size() / 2);
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    // ASCII is copied. From A0 up the byte is its own code point: E3 becomes U+00E3, written C3
    // A3.
    if (c < 0x80)
      r += ch;
    else if (c < 0xA0)
      mais_utf8(r, CP1252_80[c - 0x80] ? CP1252_80[c - 0x80] : 0xFFFD);
    else
      mais_utf8(r, c);
  }
  return r;
}

}  // namespace darevuze
