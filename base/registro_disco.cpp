/*
 * Cleans secrets out of log lines and appends them to one file per session from a single writer
 * thread, while old session files are trimmed. escrever cleans a line and queues it under mutex_;
 * _rodar takes it off, releases the lock and hands it to _gravar. The queue, the secrets, the two
 * counters and fim_ belong to mutex_, while f_, parado_ and tamanho_ are touched by the writer
 * thread and need no lock. A failed open or write ends in _falhar, after which lines are still
 * taken and counted but dropped.
 */
#include "base/registro_disco.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <utility>

namespace darevuze {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t SEGREDO_MINIMO = 4;
constexpr const char* OCULTO = "***";

void trocar_todos(std::string& s, const std::string& de, const std::string& para) {
  // An empty `de` is found at every position, so the loop below would insert forever.
  if (de.empty()) return;
  // The search resumes past the inserted text, so a `de` that occurs inside `para` is not replaced
  // again.
  for (std::size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
    s.replace(p, de.size(), para);
}

// A secret as it travels in a URL or a form: "a b+c" as "a%20b%2Bc".
std::string codificado(const std::string& s) {
  static const char* HEX = "0123456789ABCDEF";
  std::string r;
  // Unsigned, because a negative char would break isalnum and the HEX index: byte 0xC3 gives
  // HEX[12] and HEX[3], "%C3".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += HEX[c >> 4];
      r += HEX[c & 15];
    }
  }
  return r;
}

// Case-insensitive search of an ASCII word.
std::size_t achar(const std::string& s, std::string_view palavra, std::size_t desde) {
  // Only `s` is lowered, so `palavra` must already be lower case. The bound is written as a sum
  // because s.size() - palavra.size() would wrap on a short line.
  for (std::size_t i = desde; i + palavra.size() <= s.size(); ++i) {
    std::size_t k = 0;
    while (k < palavra.size() && std::tolower(static_cast<unsigned char>(s[i + k])) == palavra[k])
      ++k;
    if (k == palavra.size()) return i;
  }
  return std::string::npos;
}

bool branco(char c) {
  return c == ' ' || c == '\t';
}

// Replaces s[ini, fim) by OCULTO; returns where the scan goes on.
std::size_t ocultar(std::string& s, std::size_t ini, std::size_t fim) {
  s.replace(ini, fim - ini, OCULTO);
  return ini + std::char_traits<char>::length(OCULTO);
}

// "Authorization: …" and "authorization=…": the rest of the line.
void limpar_authorization(std::string& s) {
  for (std::size_t p = achar(s, "authorization", 0); p != std::string::npos;
       p = achar(s, "authorization", p + 1)) {
    std::size_t i = p + 13;
    while (i < s.size() && branco(s[i])) ++i;
    // The bare word in a sentence, with no ':' or '=' after it, is left alone.
    if (i >= s.size() || (s[i] != ':' && s[i] != '=')) continue;
    ++i;
    while (i < s.size() && branco(s[i])) ++i;
    std::size_t fim = i;
    while (fim < s.size() && s[fim] != '\r' && s[fim] != '\n') ++fim;
    if (fim > i) ocultar(s, i, fim);
  }
}

// "Bearer {token}": the token.
void limpar_bearer(std::string& s) {
  static constexpr std::string_view FIM_TOKEN = " \t\r\n\"',;";
  for (std::size_t p = achar(s, "bearer", 0); p != std::string::npos;
       p = achar(s, "bearer", p + 1)) {
    std::size_t i = p + 6;
    if (i >= s.size() || !branco(s[i])) continue;
    while (i < s.size() && branco(s[i])) ++i;
    std::size_t fim = i;
    while (fim < s.size() && FIM_TOKEN.find(s[fim]) == std::string_view::npos) ++fim;
    if (fim > i && std::string_view(s).substr(i, fim - i) != OCULTO) ocultar(s, i, fim);
  }
}

// Kept in lower case for achar. A name added here is covered both as a JSON key and as a URL
// parameter.
constexpr std::string_view NOMES_SECRETOS[] = {"chave", "senha", "token", "key", "password"};

// {"chave": "…"}: the string's content, escapes included.
void limpar_json(std::string& s) {
  for (std::string_view nome : NOMES_SECRETOS) {
    const std::string aspas = "\"" + std::string(nome) + "\"";
    for (std::size_t p = achar(s, aspas, 0); p != std::string::npos; p = achar(s, aspas, p + 1)) {
      std::size_t i = p + aspas.size();
      while (i < s.size() && branco(s[i])) ++i;
      if (i >= s.size() || s[i] != ':') continue;
      ++i;
      while (i < s.size() && branco(s[i])) ++i;
      if (i >= s.size() || s[i] != '"') continue;
      const std::size_t ini = ++i;
      while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
      // A backslash skips two characters, so that \" does not end the string; on a line cut right
      // after a backslash that lands one past the end. An unclosed string is hidden up to the end
      // of the line.
      if (i > s.size()) i = s.size();
      ocultar(s, ini, i);
    }
  }
}

// ?chave=…, &senha=…, ;token=…: the parameter's value.
void limpar_parametros(std::string& s) {
  static constexpr std::string_view FIM_VALOR = "& \t\r\n#\"'";
  for (std::string_view nome : NOMES_SECRETOS) {
    const std::string igual = std::string(nome) + "=";
    for (std::size_t p = achar(s, igual, 0); p != std::string::npos; p = achar(s, igual, p + 1)) {
      // A separator must come before the name, so "monkey=3" is not taken for "key=3". Testing p
      // == 0 first keeps s[p - 1] inside the line.
      if (p == 0 || (s[p - 1] != '?' && s[p - 1] != '&' && s[p - 1] != ';')) continue;
      const std::size_t ini = p + igual.size();
      std::size_t fim = ini;
      while (fim < s.size() && FIM_VALOR.find(s[fim]) == std::string_view::npos) ++fim;
      if (fim > ini) ocultar(s, ini, fim);
    }
  }
}

}  // namespace

std::string limpar_linha(std::string linha, const std::vector<std::string>& segredos) {
  for (const std::string& s : segredos) {
    if (s.size() < SEGREDO_MINIMO) continue;
    trocar_todos(linha, s, OCULTO);
    // The same secret may show up percent-encoded in a logged URL, where the plain search misses
    // it.
    trocar_todos(linha, codificado(s), OCULTO);
  }
  // Scanned by hand: std::regex recurses once per character and overflows a
  // thread's stack on a line of a few thousand characters.
  limpar_authorization(linha);
  limpar_bearer(linha);
  limpar_json(linha);
  limpar_parametros(linha);
  return linha;
}

std::vector<fs::path> sessoes_registro(const fs::path& pasta) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
    const std::string nome = it->path().filename().string();
    if (nome.rfind("darevuze-", 0) == 0 && it->path().extension() == ".log" &&
        it->is_regular_file(ec))
      r.push_back(it->path());
  }
  // Directory order is unspecified. The names share a prefix and a fixed-width date, so sorting by
  // name puts the oldest first, which both trimming loops rely on.
  std::sort(r.begin(), r.end());
  return r;
}

// thread_ is the last member declared, so the mutex, the queue and the file state exist before
// _rodar starts; a member it uses must not be declared after it.
RegistroDisco::RegistroDisco(fs::path pasta, std::string carimbo,
                             std::function<void(const std::string&)> ao_falhar,
                             LimitesRegistro limites)
    : pasta_(std::move(pasta)),
      arquivo_(pasta_ / ("darevuze-" + carimbo + ".log")),
      ao_falhar_(std::move(ao_falhar)),
      limites_(limites),
      thread_([this] { _rodar(); }) {}

RegistroDisco::~RegistroDisco() {
  {
    // Set under the lock, or the writer could test fim_, miss the notification and sleep on while
    // join waits.
    std::lock_guard l(mutex_);
    fim_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void RegistroDisco::escrever(std::string_view linha) {
  std::lock_guard l(mutex_);
  // Cleaned under the lock, since definir_segredos may replace the list from another thread. Lines
  // already queued keep the cleaning they had.
  std::string limpa = limpar_linha(std::string(linha), segredos_);
  fila_.push_back(std::move(limpa));
  ++postas_;
  // sincronizar waits on the same variable, so notify_one could wake it instead of the writer.
  cv_.notify_all();
}

void RegistroDisco::definir_segredos(std::vector<std::string> segredos) {
  std::lock_guard l(mutex_);
  segredos_ = std::move(segredos);
}

void RegistroDisco::sincronizar() {
  std::unique_lock l(mutex_);
  // A snapshot: with 7 lines queued and 5 done it waits for two more, however many arrive
  // meanwhile.
  const std::uint64_t alvo = postas_;
  cv_.wait(l, [&] { return gravadas_ >= alvo; });
}

void RegistroDisco::_rodar() {
  _abrir();
  std::unique_lock l(mutex_);
  for (;;) {
    cv_.wait(l, [&] { return fim_ || !fila_.empty(); });
    // Empty here means fim_ is set, so the thread ends only after the queue is drained.
    if (fila_.empty()) break;
    std::string linha = std::move(fila_.front());
    fila_.pop_front();
    l.unlock();
    _gravar(linha);
    l.lock();
    // Counted even when the write failed or was skipped; otherwise sincronizar would never return.
    ++gravadas_;
    cv_.notify_all();
  }
  l.unlock();
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

void RegistroDisco::_abrir() {
  std::error_code ec;
  fs::create_directories(pasta_, ec);
  // Room for the new session: the oldest go first.
  const auto antigas = sessoes_registro(pasta_);
  // One place is kept for the new file: with a limit of 10 and 12 old sessions, 9 stay and the 3
  // oldest go.
  const std::size_t manter = limites_.sessoes > 0 ? limites_.sessoes - 1 : 0;
  for (std::size_t i = 0; i + manter < antigas.size(); ++i) fs::remove(antigas[i], ec);
  _aparar(0);
#ifdef _WIN32
  f_ = _wfopen(arquivo_.c_str(), L"ab");
#else
  f_ = std::fopen(arquivo_.c_str(), "ab");
#endif
  if (!f_) _falhar("não foi possível criar " + arquivo_.filename().string());
}

// Older sessions go while the folder, this one's `proprio` bytes included,
// is over the size.
void RegistroDisco::_aparar(std::uintmax_t proprio) {
  std::error_code ec;
  std::vector<std::pair<fs::path, std::uintmax_t>> outras;
  std::uintmax_t total = proprio;
  for (const fs::path& p : sessoes_registro(pasta_)) {
    if (p == arquivo_) continue;
    const std::uintmax_t t = fs::file_size(p, ec);
    if (ec) continue;
    outras.emplace_back(p, t);
    total += t;
  }
  for (std::size_t i = 0; total > limites_.bytes && i < outras.size(); ++i) {
    // Only a real removal lowers the total; if a file cannot be deleted, the loop goes on to the
    // next oldest.
    if (fs::remove(outras[i].first, ec)) total -= outras[i].second;
  }
}

void RegistroDisco::_gravar(const std::string& linha) {
  if (parado_ || !f_) return;
  const std::string texto = linha + "\n";
  static constexpr std::string_view CORTADO =
      "… registro cortado aqui: a pasta de registros chegou ao seu limite de tamanho.\n";
  // Room for the closing notice is reserved with each line, so it still fits once a line is
  // refused.
  if (tamanho_ + texto.size() + CORTADO.size() > limites_.bytes) {
    _aparar(tamanho_ + texto.size() + CORTADO.size());
    // Alone over the size: one last line, and nothing more this run.
    if (tamanho_ + texto.size() + CORTADO.size() > limites_.bytes) {
      std::fwrite(CORTADO.data(), 1, CORTADO.size(), f_);
      std::fflush(f_);
      parado_ = true;
      return;
    }
  }
  if (std::fwrite(texto.data(), 1, texto.size(), f_) != texto.size() || std::fflush(f_) != 0) {
    _falhar("falha ao gravar em " + arquivo_.filename().string());
    return;
  }
  tamanho_ += texto.size();
  // The size is checked against the others now and then, not at every line.
  if (tamanho_ % (64 * 1024) < texto.size()) _aparar(tamanho_);
}

void RegistroDisco::_falhar(const std::string& motivo) {
  if (parado_) return;
  // Set before the callback, so the failure is told once. mutex_ is not held here, so the callback
  // may call escrever, but sincronizar could wait forever on this very thread.
  parado_ = true;
  if (f_) std::fclose(f_);
  f_ = nullptr;
  if (ao_falhar_) ao_falhar_(motivo);
}

}  // namespace darevuze
