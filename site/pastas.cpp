#include "site/pastas.h"

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <cwchar>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace darevuze::site {

namespace fs = std::filesystem;

namespace {

// An unset or empty variable counts as absent.
std::optional<fs::path> variavel(const char* nome) {
#ifdef _WIN32
  // The wide form keeps non-ASCII user names intact.
  std::wstring w(nome, nome + std::char_traits<char>::length(nome));
  if (const wchar_t* v = _wgetenv(w.c_str()); v && *v) return fs::path(v);
#else
  if (const char* v = std::getenv(nome); v && *v) return fs::path(v);
#endif
  return std::nullopt;
}

fs::path pasta_pessoal() {
#ifdef _WIN32
  if (auto p = variavel("USERPROFILE")) return *p;
#else
  if (auto p = variavel("HOME")) return *p;
  // HOME can be missing, as in a service, so the user database is asked next. Its record lives in
  // storage that a later lookup may overwrite; the path is copied out at once.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    return fs::path(pw->pw_dir);
#endif
  // Last resort.
  return fs::current_path();
}

}  // namespace

fs::path pasta_dados_usuario() {
  if (auto p = variavel("APPDATA")) return *p;
  return pasta_pessoal();
}

void criar_pasta_cfg() {
  const fs::path p = PASTA_CFG();
  std::error_code ec;
#ifdef _WIN32
  // Under the user's profile, whose permissions already keep it theirs.
  fs::create_directories(p, ec);
#else
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // Made private at once; one found open (an older version's) is closed, but
  // only a real folder of ours, never what a link points at.
  if (::mkdir(p.c_str(), 0700) != 0) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 077) != 0)
      ::chmod(p.c_str(), 0700);
  }
#endif
}

fs::path PASTA_CFG() {
  return pasta_dados_usuario() / "Darevuze";
}
fs::path ARQ_CFG() {
  return PASTA_CFG() / "config.json";
}
fs::path ARQ_VOO() {
  return PASTA_CFG() / "voo_em_andamento.json";
}
fs::path ARQ_DIARIO() {
  return PASTA_CFG() / "diario.sqlite";
}
fs::path ARQ_TRAVA() {
  return PASTA_CFG() / "darevuze.trava";
}
fs::path PASTA_REGISTROS() {
  return PASTA_CFG() / "registros";
}
fs::path PASTA_FALHAS() {
  return PASTA_CFG() / "falhas";
}
fs::path ARQ_EXECUCAO() {
  return PASTA_CFG() / "darevuze.execucao";
}
fs::path ARQ_CFG_ANTERIOR() {
  return pasta_dados_usuario() / "Ridiviri" / "config.json";
}

}  // namespace darevuze::site
