// Companhia: sign-in, keys and the pilot's profile (career, reservations,
// airports, SimBrief user).
#include <algorithm>

#include "base/texto.h"
#include "tools/site-local/companhia_interna.h"
#include "tools/site-local/cripto.h"
#include "tools/site-local/tempo_local.h"
#include "tools/site-local/transacao.h"
#include "tracker/rastreador.h"

namespace darevuze::site_local {

namespace {

// Changes only the bytes A to Z, so accented letters in UTF-8 pass through as they are. The e-mail
// is folded with it both when stored and when searched, which keeps the two forms equal.
std::string minusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Empty text gives an empty list. An empty piece in the middle is kept ("a,,b" gives three), but a
// trailing separator adds none ("a," gives just "a").
std::vector<std::string> dividir(std::string_view s, char sep) {
  std::vector<std::string> r;
  while (!s.empty()) {
    auto i = s.find(sep);
    r.emplace_back(s.substr(0, i));
    // At the last piece substr has already taken the whole rest. Without this break npos + 1 would
    // wrap to 0, nothing would be removed and the loop would not end.
    if (i == std::string_view::npos) break;
    s.remove_prefix(i + 1);
  }
  return r;
}

// Pilot codes look like ZIV001: three letters and three or four digits.
bool codigo_valido(std::string_view c) {
  if (c.size() < 6 || c.size() > 7) return false;
  for (std::size_t i = 0; i < c.size(); ++i) {
    bool letra = c[i] >= 'A' && c[i] <= 'Z';
    bool digito = c[i] >= '0' && c[i] <= '9';
    // Indexes 0 to 2 must be capitals and the rest digits: ZIV0012 passes, while ZI0012 fails at
    // index 2. Lower case fails too, so callers raise the code first.
    if (i < 3 ? !letra : !digito) return false;
  }
  return true;
}

}  // namespace

// --- Pilots and keys --------------------------------------------------------

void Companhia::definir_piloto(std::string_view codigo_dado, std::string_view senha) {
  const std::string codigo = maiusculas(aparar(codigo_dado));
  if (!codigo_valido(codigo))
    throw std::invalid_argument(
        "código de piloto inválido (use três letras e três ou quatro "
        "dígitos, como ZIV003): " +
        recorte(codigo_dado));
  if (senha.size() < 6) throw std::invalid_argument("a senha precisa de pelo menos 6 caracteres");
  // The slow derivation runs before the lock that serialises the whole site.
  const std::string sal = aleatorio_hex(16);
  // The iteration count is stored beside the hash because entrar derives with the stored count.
  // Changing iteracoes_ therefore leaves passwords set earlier usable.
  const std::string hash = hash_senha(senha, sal, iteracoes_);
  std::lock_guard<std::mutex> trava(m_);
  // One transaction covers the new hash and the removal of the old keys, so no committed state
  // pairs a new password with keys issued under the previous one.
  Transacao t(banco_);
  auto c = banco_.preparar("SELECT id FROM pilotos WHERE codigo = ?");
  c.ligar(0, codigo);
  if (c.passo()) {
    const std::int64_t id = c.inteiro(0);
    banco_.preparar("UPDATE pilotos SET sal = ?, hash = ?, iteracoes = ? WHERE id = ?")
        .ligar(0, sal)
        .ligar(1, hash)
        .ligar(2, iteracoes_)
        .ligar(3, id)
        .executar();
    // Keys issued under the old password stop working at once, since piloto_da_chave no longer
    // finds them. A sign-in still in progress is caught by the second hash check in entrar.
    banco_.preparar("DELETE FROM chaves WHERE piloto_id = ?").ligar(0, id).executar();
  } else {
    // A new pilot starts with zero base hours and an e-mail made from the lower-case code, which
    // entrar accepts as a login just like the code itself.
    banco_
        .preparar(
            "INSERT INTO pilotos(codigo, email, nome, sal, hash, iteracoes, horas_base) "
            "VALUES (?,?,?,?,?,?,0)")
        .ligar(0, codigo)
        .ligar(1, minusculas(codigo) + "@razurad.local")
        .ligar(2, "Piloto " + codigo)
        .ligar(3, sal)
        .ligar(4, hash)
        .ligar(5, iteracoes_)
        .executar();
  }
  t.commit();
}

std::int64_t Companhia::piloto_da_chave(std::string_view chave) {
  std::lock_guard<std::mutex> trava(m_);
  // An empty key, which is what a request without a usable Authorization header yields, skips the
  // query and gets the same 401 as an unknown key.
  if (!chave.empty()) {
    auto c = banco_.preparar("SELECT piloto_id FROM chaves WHERE hash = ?");
    // The table holds digests, so the given key has to be hashed the same way before it can be
    // matched.
    c.ligar(0, sha256_hex(chave));
    if (c.passo()) return c.inteiro(0);
  }
  recusar(401, "Chave de acesso inválida ou expirada. Entre de novo.");
}

// Forgets failures that have left the window and tells whether one of the given keys still has
// TENTATIVAS_ENTRADA or more. It uses its own mutex, so counting does not wait for database work
// under m_. The loop does not stop at the first exhausted key, so the others are pruned as well.
bool Companhia::_entradas_esgotadas(const std::vector<std::string>& chaves) {
  std::lock_guard<std::mutex> trava(m_falhas_);
  const double agora = relogio_.monotono();
  bool esgotadas = false;
  for (const auto& k : chaves) {
    auto it = falhas_entrada_.find(k);
    if (it == falhas_entrada_.end()) continue;
    // Times are appended in order, so the oldest is at the front and pruning can stop at the first
    // one still inside the window.
    auto& f = it->second;
    while (!f.empty() && agora - f.front() >= JANELA_ENTRADA_S) f.pop_front();
    // A key with no recent failures leaves the map instead of staying as an empty entry. f refers
    // into that entry and must not be used after the erase.
    if (f.empty())
      falhas_entrada_.erase(it);
    else if (static_cast<int>(f.size()) >= TENTATIVAS_ENTRADA)
      esgotadas = true;
  }
  return esgotadas;
}

void Companhia::_falhou_entrada(const std::vector<std::string>& chaves) {
  std::lock_guard<std::mutex> trava(m_falhas_);
  const double agora = relogio_.monotono();
  // One wrong password counts against every key given, so both the login and the address move
  // towards their limit. The index operator creates the list on a key's first failure.
  for (const auto& k : chaves) falhas_entrada_[k].push_back(agora);
}

// The steps are ordered: check the limit, read salt and hash under m_, derive without the lock,
// then take m_ again to recheck and store the key. The plain key exists only in the reply; the
// table gets its digest.
Json Companhia::entrar(const Json& corpo, const std::string& endereco) {
  objeto(corpo);
  const std::string login = aparar(texto_obrigatorio(corpo, "login"));
  // Unlike the login, the password is not trimmed, because definir_piloto hashes it exactly as
  // given and spaces are part of it.
  const std::string senha = texto_obrigatorio(corpo, "senha");
  // Guessing passwords costs a minute every few tries, for one pilot from
  // anywhere and for anyone from one address; checked before the PBKDF2 work.
  std::vector<std::string> chaves = {"login:" + minusculas(login)};
  // Without an address only the login is counted, so callers lacking one do not share a counter.
  if (!endereco.empty()) chaves.push_back("endereco:" + endereco);
  // A try refused here is not recorded as a failure, so repeating it during the wait does not
  // lengthen the wait.
  if (_entradas_esgotadas(chaves))
    recusar(429, "Muitas tentativas de entrada erradas. Espere um minuto e tente de novo.");
  // An unknown login costs the same work as a wrong password.
  bool achou = false;
  std::int64_t piloto = 0;
  std::string sal(32, '0'), esperado(64, '0');
  int iteracoes = iteracoes_;
  {
    std::lock_guard<std::mutex> trava(m_);
    auto c = banco_.preparar(
        "SELECT id, sal, hash, iteracoes FROM pilotos WHERE codigo = ? OR email = ?");
    c.ligar(0, maiusculas(login)).ligar(1, minusculas(login));
    // An empty login is refused without looking at a row, but still goes through the derivation
    // below.
    achou = !login.empty() && c.passo();
    if (achou) {
      piloto = c.inteiro(0);
      sal = c.texto(1);
      esperado = c.texto(2);
      iteracoes = static_cast<int>(c.inteiro(3));
    }
  }
  // PBKDF2 takes tens of milliseconds: outside the lock, so a crowd signing in
  // does not stall every other request of the site.
  const bool confere = iguais_seguro(hash_senha(senha, sal, iteracoes), esperado);
  // The failure is recorded before recusar, which does not return. The text is the same for an
  // unknown login and a wrong password, so it does not reveal which accounts exist.
  if (!achou || !confere) {
    _falhou_entrada(chaves);
    recusar(401, "Código/e-mail ou senha incorretos.");
  }
  const std::string chave = aleatorio_hex(32);
  std::lock_guard<std::mutex> trava(m_);
  {
    // A password changed meanwhile revoked every key: this one must not outlive it.
    auto c = banco_.preparar("SELECT hash FROM pilotos WHERE id = ?");
    // definir_piloto draws a new salt each time, so the hash differs even if the same password was
    // set again. m_ stays held from this check to the insert, leaving no gap for another change.
    c.ligar(0, piloto);
    if (!c.passo() || c.texto(0) != esperado) recusar(401, "Código/e-mail ou senha incorretos.");
  }
  banco_.preparar("INSERT INTO chaves(hash, piloto_id, criada) VALUES (?,?,?)")
      .ligar(0, sha256_hex(chave))
      .ligar(1, piloto)
      .ligar(2, utc_texto(relogio_.agora()))
      .executar();
  return Json{{"chave", chave}};
}

// --- Profile ----------------------------------------------------------------

Companhia::Carreira Companhia::_carreira(std::int64_t piloto) {
  // Takes no lock of its own; perfil calls it while holding the one from _travar.
  Carreira r;
  {
    auto c = banco_.preparar(
        "SELECT nome, codigo, horas_base, simbrief_usuario FROM pilotos WHERE id = ?");
    c.ligar(0, piloto);
    if (!c.passo()) recusar(401, "Chave de acesso inválida ou expirada. Entre de novo.");
    r.nome = c.texto(0);
    r.codigo = c.texto(1);
    r.horas = c.real(2);
    r.simbrief = c.texto_opc(3);
  }
  {
    auto c = banco_.preparar(
        "SELECT COUNT(*), COALESCE(SUM(minutos_voo), 0) FROM voos WHERE piloto_id = ? AND "
        "estado = 'aprovado'");
    c.ligar(0, piloto);
    // An aggregate query yields exactly one row even with no flights, so the result of the step
    // needs no check; COALESCE turns the NULL sum into 0.
    c.passo();
    r.aprovados = c.inteiro(0);
    // Approved minutes are added to the base hours: a base of 100 and 90 minutes flown give 101.5.
    r.horas += static_cast<double>(c.inteiro(1)) / 60.0;
  }
  // The last rank whose hours are reached wins, so PATENTES must be sorted by rising hours. The
  // comparison uses unrounded hours.
  for (std::size_t i = 0; i < PATENTES.size(); ++i)
    if (r.horas >= PATENTES[i].horas) r.patente = i;
  r.tipos = dividir(PATENTES[r.patente].tipos, ',');
  return r;
}

std::vector<std::int64_t> Companhia::_ids_reservas_ativas(std::int64_t piloto) {
  auto c = banco_.preparar(
      "SELECT r.id FROM reservas r JOIN horario h ON h.id = r.horario_id WHERE r.piloto_id = ? "
      "AND r.estado = 'ativa' ORDER BY h.partida_epoch, r.id");
  c.ligar(0, piloto);
  std::vector<std::int64_t> ids;
  while (c.passo()) ids.push_back(c.inteiro(0));
  return ids;
}

std::int64_t Companhia::_reservas_ativas(std::int64_t piloto) {
  // Counts the same list that perfil shows, so both share one definition of an active reservation.
  return static_cast<std::int64_t>(_ids_reservas_ativas(piloto).size());
}

Json Companhia::_reserva(std::int64_t piloto, std::int64_t reserva) {
  // The LEFT JOINs keep the reservation when a city or aircraft is not on record, and those fields
  // go out as null. Because the pilot is part of the condition, someone else's reservation gets
  // the same 404 as a missing one.
  auto c = banco_.preparar(
      "SELECT r.id, r.horario_id, ao.cidade, ad.cidade, av.modelo FROM reservas r "
      "JOIN horario h ON h.id = r.horario_id "
      "LEFT JOIN aeroportos ao ON ao.icao = h.origem "
      "LEFT JOIN aeroportos ad ON ad.icao = h.destino "
      "LEFT JOIN aeronaves av ON av.matricula = h.matricula "
      "WHERE r.id = ? AND r.piloto_id = ? AND r.estado = 'ativa'");
  c.ligar(0, reserva).ligar(1, piloto);
  if (!c.passo()) recusar(404, "Reserva " + std::to_string(reserva) + " não encontrada.");
  const auto l = _linha(c.inteiro(1));
  Json j;
  j["id"] = c.inteiro(0);
  j["numero"] = l->numero;
  j["pernas"] = l->pernas;
  j["perna"] = l->perna;
  j["data_voo"] = l->data_voo;
  j["partida_local"] = l->partida_local;
  j["partida_utc"] = l->partida_utc;
  j["chegada_local"] = l->chegada_local;
  j["chegada_utc"] = l->chegada_utc;
  j["origem"] = l->origem;
  j["destino"] = l->destino;
  j["cidade_origem"] = opcional(c.texto_opc(2));
  j["cidade_destino"] = opcional(c.texto_opc(3));
  j["matricula"] = l->matricula;
  j["modelo"] = opcional(c.texto_opc(4));
  j["icao_tipo"] = l->icao_tipo;
  j["duracao_min"] = l->duracao_min;
  j["distancia_nm"] = l->distancia_nm;
  return j;
}

Json Companhia::perfil(std::int64_t piloto) {
  // Held to the end, so a reservation cannot be cancelled between listing its id and reading it in
  // _reserva, which would turn the whole profile into a 404.
  auto trava = _travar();
  const Carreira car = _carreira(piloto);
  Json j;
  j["piloto"] = {{"nome", car.nome}, {"codigo", car.codigo}};
  j["patente"] = PATENTES[car.patente].nome;
  if (car.patente + 1 < PATENTES.size())
    j["proxima_patente"] = {{"nome", PATENTES[car.patente + 1].nome},
                            {"horas", PATENTES[car.patente + 1].horas}};
  else
    j["proxima_patente"] = nullptr;
  // Rounded for display only: 49.96 hours go out as 50.0, yet a rank that asks for 50 is not
  // reached.
  j["horas"] = rastreio::arredondar(car.horas, 1);
  j["voos_aprovados"] = car.aprovados;
  // Set before the loop so that a pilot without reservations gets an empty list and not a missing
  // field.
  j["reservas"] = Json::array();
  for (auto id : _ids_reservas_ativas(piloto)) j["reservas"].push_back(_reserva(piloto, id));
  {
    auto c = banco_.preparar(
        "SELECT id, numero, origem, destino FROM voos WHERE piloto_id = ? AND estado = 'aberto' "
        "ORDER BY id DESC LIMIT 1");
    c.ligar(0, piloto);
    if (c.passo())
      j["voo_aberto"] = {{"id", c.inteiro(0)},
                         {"numero", opcional(c.texto_opc(1))},
                         {"origem", c.texto(2)},
                         {"destino", c.texto(3)}};
    else
      j["voo_aberto"] = nullptr;
  }
  j["simbrief_usuario"] = opcional(car.simbrief);
  j["tipos"] = car.tipos;
  j["antecedencia_min"] = ANTECEDENCIA_MIN;
  j["max_reservas"] = MAX_RESERVAS;
  return j;
}

Json Companhia::aeroportos() {
  std::lock_guard<std::mutex> trava(m_);
  auto c = banco_.preparar("SELECT icao, nome, cidade, lat, lon FROM aeroportos ORDER BY ordem");
  Json lista = Json::array();
  while (c.passo())
    lista.push_back({{"icao", c.texto(0)},
                     {"lat", c.real(3)},
                     {"lon", c.real(4)},
                     {"cidade", c.texto(2)},
                     {"nome", c.texto(1)}});
  return lista;
}

Json Companhia::salvar_simbrief(std::int64_t piloto, const Json& corpo) {
  objeto(corpo);
  // The field must be present, but a blank text is accepted and clears the user.
  if (!corpo.contains("usuario")) recusar(400, "Campo obrigatório ausente: \"usuario\".");
  std::string usuario = aparar(texto_opcional(corpo, "usuario").value_or(""));
  if (usuario.size() > 64) campo_invalido("usuario");
  std::lock_guard<std::mutex> trava(m_);
  // Blank is stored as NULL rather than as empty text, so perfil reports null, as the reply below
  // does.
  banco_.preparar("UPDATE pilotos SET simbrief_usuario = ? WHERE id = ?")
      .ligar(0, usuario.empty() ? std::nullopt : std::optional<std::string>(usuario))
      .ligar(1, piloto)
      .executar();
  return Json{{"ok", true}, {"simbrief_usuario", usuario.empty() ? Json(nullptr) : Json(usuario)}};
}

}  // namespace darevuze::site_local
