/*
 * Converts a key record to and from JSON text and keeps it in one small file. Reading passes the
 * file's bytes through ler_registro, and writing passes the text of texto_registro to
 * gravar_atomico. Trouble while reading comes back as no record, whereas a failed write throws.
 */
#include "site/arquivo_chave.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "base/disco.h"
#include "base/json.h"
#include "site/pastas.h"

namespace darevuze::site {

namespace fs = std::filesystem;

std::string texto_registro(const RegistroChave& r) {
  return json_texto(Json{{"chave", r.chave ? Json(*r.chave) : Json(nullptr)}, {"em", r.em}});
}

std::optional<RegistroChave> ler_registro(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
  // falls through to the bare-key return.
  const Json j = Json::parse(texto, nullptr, false);
  if (j.is_object()) {
    const auto c = j.find("chave");
    const auto em = j.find("em");
    if (c != j.end() && em != j.end() && em->is_number() && (c->is_null() || c->is_string())) {
      RegistroChave r{std::nullopt, em->get<double>()};
      // An empty "chave" counts as null: {"chave":"","em":5} reads as a deletion at time 5.
      if (c->is_string() && !c->get_ref<const std::string&>().empty())
        r.chave = c->get<std::string>();
      return r;
    }
  }
  // A bare key of digits, say 12345, parses as a JSON number, yet still arrives here whole.
  return RegistroChave{std::string(texto), 0};
}

fs::path ARQ_CHAVE() {
  return PASTA_CFG() / "chave.dat";
}

std::optional<RegistroChave> ler_arquivo_chave(const fs::path& arq) {
  std::error_code ec;
  if (!fs::is_regular_file(arq, ec)) return std::nullopt;
#ifndef _WIN32
  const auto perm = fs::status(arq, ec).permissions();
  // Mode 0644 becomes 0600; a file already at 0600 is left alone.
  if (!ec && (perm & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
    fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    ec);
#endif
  std::ifstream f(arq, std::ios::binary);
  if (!f) return std::nullopt;
  const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) return std::nullopt;
  return ler_registro(texto);
}

void gravar_arquivo_chave(const fs::path& arq, const RegistroChave& r) {
  try {
    gravar_atomico(arq, texto_registro(r), Acesso::so_usuario);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("Não foi possível guardar a chave de acesso: ") +
                             e.what() + ".");
  }
}

void apagar_arquivo_chave(const fs::path& arq) {
  std::error_code ec;
  fs::remove(arq, ec);
}

}  // namespace darevuze::site
