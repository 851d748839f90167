/*
 * Turns the airline site's JSON replies into checked records, and builds the requests that fetch
 * them. A request function assembles the path and body, passes them to Site::chamar and, where the
 * reply matters, gives it to the matching parser. The parser reads it through Objeto, which checks
 * presence and type field by field and carries the place reached so far, so an error can name the
 * exact field. Parsers nest the way the replies do and run inside protegido, so the first bad
 * field abandons the whole reply. No request leaves state here for the next one.
 */
#include "site/mensagens.h"

#include "base/texto.h"
#include "site/codificacao.h"

namespace darevuze::site {

namespace {

// Must not return: exigir dereferences its iterator right after this call, and for a missing key
// that iterator is the end.
[[noreturn]] void sem_campo(const std::string& campo) {
  throw ErroSite("Resposta do site sem o campo \"" + campo + "\".");
}

[[noreturn]] void tipo_errado(const std::string& campo) {
  // An empty name means the reply's root itself has the wrong shape, so there is no field to
  // quote.
  if (campo.empty()) throw ErroSite("Resposta do site em formato inesperado.");
  throw ErroSite("Resposta do site com o campo \"" + campo + "\" de tipo errado.");
}

// One object of a reply, read field by field; `lugar` names it in error messages.
class Objeto {
 public:
  // Checking the type here lets the readers below call find without testing again. For a nested
  // record the error names the record itself, such as "voo.pesos", before any of its fields is
  // looked at.
  Objeto(const Json& j, std::string lugar) : j_(j), lugar_(std::move(lugar)) {
    if (!j_.is_object()) tipo_errado(lugar_);
  }

  // Builds the dotted path used in errors. At the root, where lugar_ is empty, "voos" stays
  // "voos"; inside the item "voos[3]", the key "numero" becomes "voos[3].numero".
  std::string nome(std::string_view chave) const {
    return lugar_.empty() ? std::string(chave) : lugar_ + "." + std::string(chave);
  }

  // nullptr when absent or null.
  const Json* valor(std::string_view chave) const {
    // The pointer leads into the source tree and not to a copy, so it holds only while that tree
    // lives unchanged.
    auto it = j_.find(chave);
    if (it == j_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  bool tem(std::string_view chave) const { return j_.find(chave) != j_.end(); }
  // Asks only that the key be there; a null passes. The _ou_nulo readers rely on this, while
  // exigir_valor adds the refusal of null.
  const Json& exigir(std::string_view chave) const {
    auto it = j_.find(chave);
    if (it == j_.end()) sem_campo(nome(chave));
    return *it;
  }
  // A missing key and a null give different messages: the first is reported as a missing field,
  // the second as one of the wrong type.
  const Json& exigir_valor(std::string_view chave) const {
    const Json& v = exigir(chave);
    if (v.is_null()) tipo_errado(nome(chave));
    return v;
  }

  std::string texto(std::string_view chave) const {
    const Json& v = exigir_valor(chave);
    if (!v.is_string()) tipo_errado(nome(chave));
    return v.get<std::string>();
  }
  // Optional covers absence and null only. A value that is present with another type, such as a
  // number here, still throws; the other _opc readers keep the same rule.
  std::optional<std::string> texto_opc(std::string_view chave) const {
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (!v->is_string()) tipo_errado(nome(chave));
    return v->get<std::string>();
  }
  // For keys the site must send even when they have no value: a missing key throws, a null gives
  // nullopt. The exigir call is made for its check alone, since texto_opc by itself would accept
  // the missing key.
  std::optional<std::string> texto_ou_nulo(std::string_view chave) const {
    exigir(chave);
    return texto_opc(chave);
  }

  // inteiro_json decides which JSON values count as whole numbers; an empty result from it becomes
  // a type error here, so no caller sees a partly converted number.
  long long inteiro(std::string_view chave) const {
    const auto n = inteiro_json(exigir_valor(chave));
    if (!n) tipo_errado(nome(chave));
    return *n;
  }
  std::optional<long long> inteiro_opc(std::string_view chave) const {
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    const auto n = inteiro_json(*v);
    if (!n) tipo_errado(nome(chave));
    return *n;
  }
  std::optional<long long> inteiro_ou_nulo(std::string_view chave) const {
    exigir(chave);
    return inteiro_opc(chave);
  }

  // Integers pass as well, so 8 is read as 8.0, but a number sent as text, such as "8", is
  // refused.
  double numero(std::string_view chave) const {
    const Json& v = exigir_valor(chave);
    if (!v.is_number()) tipo_errado(nome(chave));
    return v.get<double>();
  }
  std::optional<double> numero_opc(std::string_view chave) const {
    const Json* v = valor(chave);
    if (!v) return std::nullopt;
    if (!v->is_number()) tipo_errado(nome(chave));
    return v->get<double>();
  }
  std::optional<double> numero_ou_nulo(std::string_view chave) const {
    exigir(chave);
    return numero_opc(chave);
  }

  // Only JSON true and false pass; 0, 1 and "true" are type errors.
  bool logico(std::string_view chave) const {
    const Json& v = exigir_valor(chave);
    if (!v.is_boolean()) tipo_errado(nome(chave));
    return v.get<bool>();
  }
  bool logico_opc(std::string_view chave, bool padrao) const {
    const Json* v = valor(chave);
    if (!v) return padrao;
    if (!v->is_boolean()) tipo_errado(nome(chave));
    return v->get<bool>();
  }

  // A list whose items are read by `ler(item, lugar)`.
  template <class F>
  auto lista(std::string_view chave, F ler) const {
    return itens(exigir_valor(chave), chave, ler);
  }
  // An absent or null list is read as an empty one. The static array gives the conditional a
  // second lvalue to refer to, so the real list is not copied; it is constant, so calls on several
  // threads can share it.
  template <class F>
  auto lista_opc(std::string_view chave, F ler) const {
    static const Json vazia = Json::array();
    const Json* v = valor(chave);
    return itens(v ? *v : vazia, chave, ler);
  }

  // An id: a whole number, or text.
  Json id(std::string_view chave) const {
    const Json& v = exigir_valor(chave);
    // An integer-typed number passes whatever inteiro_json makes of it, and that function is asked
    // only about the rest. The value is returned as Json in its original type, so that an id can
    // be sent back the way it came.
    if (!v.is_number_integer() && !inteiro_json(v) && !v.is_string()) tipo_errado(nome(chave));
    return v;
  }

  const Json& json() const { return j_; }

 private:
  // Reads the items in order and gives each its index in the path, so a fault in the third
  // reservation is reported under "reservas[2]". One item that throws loses the whole list. The
  // call to ler inside decltype is never run; it only supplies the element type.
  template <class F>
  auto itens(const Json& v, std::string_view chave, F ler) const {
    using T = decltype(ler(v, std::string()));
    if (!v.is_array()) tipo_errado(nome(chave));
    std::vector<T> r;
    r.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      r.push_back(ler(v[i], nome(chave) + "[" + std::to_string(i) + "]"));
    return r;
  }

  // A reference, so the Json given to the constructor must outlive this object; a temporary would
  // leave it dangling. Records that need the source later copy it into bruto.
  const Json& j_;
  std::string lugar_;
};

// Has the (item, place) shape that lista and lista_opc expect, for plain lists of text. A null
// item is refused, even in a list that may itself be null.
std::string texto_item(const Json& v, const std::string& lugar) {
  if (!v.is_string()) tipo_errado(lugar);
  return v.get<std::string>();
}

// Every failure of a parser reaches the caller as ErroSite; a json exception
// here would be a fault of ours, but is still not allowed to escape raw.
template <class F>
auto protegido(F f) {
  try {
    return f();
  } catch (const ErroSite&) {
    // Parsers call one another, as ler_perfil does ler_reserva, so an error can cross several of
    // these handlers. Rethrowing it untouched keeps the inner message, with its full field path,
    // to the outermost caller.
    throw;
  } catch (const std::exception& e) {
    throw ErroSite(std::string("Resposta do site em formato inesperado (") + e.what() + ").");
  }
}

}  // namespace

bool PlanoVoo::em_kg() const {
  // The length test comes first so that both indexes exist: "" and "k" give false, "KGS" and "kg"
  // true, "lbs" false. The casts matter because std::tolower is undefined for negative char
  // values, which bytes outside ASCII can be.
  return unidade.size() >= 2 && std::tolower(static_cast<unsigned char>(unidade[0])) == 'k' &&
         std::tolower(static_cast<unsigned char>(unidade[1])) == 'g';
}

long long Estatisticas::pousos_na_faixa(long long faixa) const {
  // Neither order nor completeness of the list is assumed, and repeats are not added up: with the
  // pairs (2, 4) and (2, 9), band 2 gives 4.
  for (const auto& p : pousos)
    if (p.faixa == faixa) return p.n;
  return 0;
}

// One parser serves every place a reservation appears; `origem` decides which fields are strict
// there. The profile must carry the "modelo" key, the briefing must carry "chegada_utc", and
// elsewhere both may be missing.
Reserva ler_reserva(const Json& j, OrigemReserva origem, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    Reserva r;
    r.id = o.id("id");
    r.numero = o.texto("numero");
    r.pernas = o.inteiro_opc("pernas").value_or(1);
    // Depends on pernas being read first. With "pernas": 2 a missing "perna" throws; with 1, or no
    // "pernas" at all, it stays nullopt. The std::optional wrapper gives both branches the same
    // type.
    r.perna = r.pernas > 1 ? std::optional(o.inteiro("perna")) : o.inteiro_opc("perna");
    r.data_voo = o.texto("data_voo");
    r.partida_local = o.texto("partida_local");
    r.partida_utc = o.texto("partida_utc");
    r.chegada_local = o.texto_opc("chegada_local").value_or("—");
    r.chegada_utc = origem == OrigemReserva::briefing ? std::optional(o.texto("chegada_utc"))
                                                      : o.texto_opc("chegada_utc");
    r.origem = o.texto("origem");
    r.destino = o.texto("destino");
    r.cidade_origem = o.texto_opc("cidade_origem").value_or("");
    r.cidade_destino = o.texto_opc("cidade_destino").value_or("");
    r.matricula = o.texto("matricula");
    r.modelo = origem == OrigemReserva::perfil ? o.texto_ou_nulo("modelo") : o.texto_opc("modelo");
    // Ensures that some aircraft description exists. A modelo that is absent, null or "" makes
    // "icao_tipo" mandatory; with a non-empty modelo it may be left out.
    const bool sem_modelo = !r.modelo || r.modelo->empty();
    r.icao_tipo = sem_modelo ? std::optional(o.texto("icao_tipo")) : o.texto_opc("icao_tipo");
    r.duracao_min = o.inteiro("duracao_min");
    r.distancia_nm = o.numero_opc("distancia_nm");
    // Copies the whole source object, including keys not read above, so the record stands on its
    // own once the reply is destroyed.
    r.bruto = j;
    return r;
  });
}

Perfil ler_perfil(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    Perfil p;
    Objeto piloto(o.exigir_valor("piloto"), "piloto");
    p.piloto.nome = piloto.texto("nome");
    p.piloto.codigo = piloto.texto("codigo");
    p.patente = o.texto("patente");
    // A null or absent next rank leaves the optional empty, but once the object is there both its
    // name and its hours are required.
    if (const Json* v = o.valor("proxima_patente")) {
      Objeto prox(*v, "proxima_patente");
      p.proxima_patente = ProximaPatente{prox.texto("nome"), prox.numero("horas")};
    }
    p.horas = o.numero_opc("horas").value_or(0.0);
    // Assigned only when there is a value, so null keeps the member's default dash. Any JSON type
    // is accepted, since the value is kept as sent.
    if (const Json* v = o.valor("voos_aprovados")) p.voos_aprovados = *v;
    p.reservas = o.lista("reservas", [](const Json& v, const std::string& lugar) {
      return ler_reserva(v, OrigemReserva::perfil, lugar);
    });
    if (const Json* v = o.valor("voo_aberto")) {
      Objeto aberto(*v, "voo_aberto");
      p.voo_aberto = VooAberto{aberto.exigir_valor("id")};
    }
    p.simbrief_usuario = o.texto_opc("simbrief_usuario");
    p.tipos = o.lista_opc("tipos", texto_item);
    p.antecedencia_min = o.inteiro_opc("antecedencia_min").value_or(30);
    p.max_reservas = o.inteiro_opc("max_reservas").value_or(5);
    p.bruto = j;
    return p;
  });
}

Aeroporto ler_aeroporto(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    // Braced initialisers run left to right, so their order must match the members of Aeroporto,
    // and the first bad field in this order is the one reported.
    return Aeroporto{o.texto("icao"), o.numero("lat"), o.numero("lon"), o.texto("cidade"), j};
  });
}

std::vector<Aeroporto> ler_aeroportos(const Json& j) {
  return protegido([&] {
    // The root of this reply is an array, which Objeto would refuse, so the check and the loop are
    // written out here. Items are named by index alone, giving paths such as "[3].icao".
    if (!j.is_array()) tipo_errado("");
    std::vector<Aeroporto> r;
    for (std::size_t i = 0; i < j.size(); ++i)
      r.push_back(ler_aeroporto(j[i], "[" + std::to_string(i) + "]"));
    return r;
  });
}

VooHorario ler_voo_horario(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    VooHorario v;
    v.numero = o.texto("numero");
    v.pernas = o.inteiro_opc("pernas").value_or(1);
    // Same dependency on pernas as in ler_reserva, but this perna is a plain number: a single-leg
    // flight without the field gets 1 instead of nothing.
    v.perna = v.pernas > 1 ? o.inteiro("perna") : o.inteiro_opc("perna").value_or(1);
    v.data_voo = o.texto("data_voo");
    v.origem = o.texto("origem");
    v.destino = o.texto("destino");
    // A null or missing city shows as empty text rather than losing the day's list.
    v.cidade_origem = o.texto_opc("cidade_origem").value_or("");
    v.cidade_destino = o.texto_opc("cidade_destino").value_or("");
    v.partida_local = o.texto("partida_local");
    v.chegada_local = o.texto("chegada_local");
    v.duracao_min = o.inteiro("duracao_min");
    v.matricula = o.texto("matricula");
    v.icao_tipo = o.texto("icao_tipo");
    v.situacao = o.texto("situacao");
    v.piloto = o.texto_opc("piloto");
    v.proxima = o.logico_opc("proxima", false);
    v.rota_voo = o.texto_opc("rota_voo");
    v.bruto = j;
    return v;
  });
}

std::vector<VooHorario> ler_voos_dia(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    return o.lista("voos",
                   [](const Json& v, const std::string& l) { return ler_voo_horario(v, l); });
  });
}

Trecho ler_trecho(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    Trecho t;
    t.numero = o.texto("numero");
    t.perna = o.inteiro("perna");
    t.pernas = o.inteiro("pernas");
    t.data_voo = o.texto("data_voo");
    t.origem = o.texto("origem");
    t.destino = o.texto("destino");
    t.partida_local = o.texto("partida_local");
    t.chegada_local = o.texto("chegada_local");
    t.matricula = o.texto("matricula");
    t.icao_tipo = o.texto("icao_tipo");
    t.situacao = o.texto("situacao");
    t.bruto = j;
    return t;
  });
}

Viagem ler_viagem(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    Viagem v;
    // The path grows through each level: a bad leg number in a reply read by ler_conexoes is
    // reported as "viagens[0].trechos[1].perna". That one leg rejects the whole list of trips.
    v.trechos =
        o.lista("trechos", [](const Json& t, const std::string& l) { return ler_trecho(t, l); });
    v.conexoes = o.inteiro("conexoes");
    v.livre = o.logico("livre");
    v.partida = o.texto("partida");
    v.chegada = o.texto("chegada");
    v.minutos = o.inteiro("minutos");
    v.bruto = j;
    return v;
  });
}

std::vector<Viagem> ler_conexoes(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    return o.lista("viagens", [](const Json& v, const std::string& l) { return ler_viagem(v, l); });
  });
}

PlanoVoo ler_plano_voo(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    PlanoVoo p;
    // The default matters beyond display: em_kg reads this text, so a plan without a unit counts
    // as kilograms.
    p.unidade = o.texto_opc("unidade").value_or("kgs");
    p.nivel = o.numero_opc("nivel");
    if (const Json* v = o.valor("ci")) p.ci = *v;
    p.pista_saida = o.texto_opc("pista_saida");
    p.pista_chegada = o.texto_opc("pista_chegada");
    p.alternado = o.texto_opc("alternado");
    p.tempo_rota_s = o.inteiro_opc("tempo_rota_s");
    p.dist_rota = o.numero_opc("dist_rota");
    // The "pesos" object must be present although "pax" and "zfw" inside it are optional;
    // "combustivel" below is treated the same way. The name goes through o.nome so that errors
    // read "ofp.pesos.tow" and not just "pesos.tow".
    Objeto pesos(o.exigir_valor("pesos"), o.nome("pesos"));
    p.pesos.pax = pesos.numero_opc("pax");
    p.pesos.zfw = pesos.numero_opc("zfw");
    // zfw must already be read here. A plan that gives zfw without tow is refused, while one with
    // neither leaves both empty.
    p.pesos.tow = p.pesos.zfw ? std::optional(pesos.numero("tow")) : pesos.numero_opc("tow");
    Objeto comb(o.exigir_valor("combustivel"), o.nome("combustivel"));
    Combustivel& c = p.combustivel;
    c.taxi = comb.numero_opc("taxi");
    c.viagem = comb.numero_opc("viagem");
    c.contingencia = comb.numero_opc("contingencia");
    c.alternado = comb.numero_opc("alternado");
    c.reserva = comb.numero_opc("reserva");
    c.extra = comb.numero_opc("extra");
    c.rampa = comb.numero_opc("rampa");
    c.pouso = comb.numero_opc("pouso");
    p.origem = o.texto_opc("origem");
    p.rota = o.texto_opc("rota");
    p.destino = o.texto_opc("destino");
    p.bruto = j;
    return p;
  });
}

Briefing ler_briefing(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    Briefing b;
    b.reserva = ler_reserva(o.exigir_valor("reserva"), OrigemReserva::briefing, "reserva");
    // A missing or null plan leaves b.ofp empty and the briefing is still accepted, but a plan
    // that is present and malformed fails the whole briefing.
    if (const Json* v = o.valor("ofp")) b.ofp = ler_plano_voo(*v, "ofp");
    b.ofp_confere = o.logico_opc("ofp_confere", false);
    b.ofp_erro = o.texto_opc("ofp_erro");
    b.simbrief_usuario = o.texto_opc("simbrief_usuario");
    b.aeroportos = o.lista_opc("aeroportos", [](const Json& v, const std::string& l) {
      Objeto a(v, l);
      return AeroportoBriefing{a.texto("icao"), a.texto_opc("nome"), a.texto_opc("cidade")};
    });
    b.bruto = j;
    return b;
  });
}

InfoVoo ler_info_voo(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    InfoVoo i;
    // Taken with exigir_valor and not with id(), so any JSON type except null is accepted.
    i.voo_id = o.exigir_valor("voo_id");
    i.numero = o.texto("numero");
    i.origem = o.texto("origem");
    i.destino = o.texto("destino");
    i.matricula = o.texto_opc("matricula").value_or("");
    i.partida_local = o.texto_opc("partida_local").value_or("");
    i.chegada_local = o.texto_opc("chegada_local").value_or("");
    i.bruto = j;
    return i;
  });
}

RespostaFim ler_resposta_fim(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    RespostaFim r;
    r.status = o.texto("status");
    // exigir lets null through: the key has to be there, and a null grade is stored as a JSON
    // null, not replaced by a default.
    r.nota = o.exigir("nota");
    r.observacoes = o.lista_opc("observacoes", texto_item);
    r.bruto = j;
    return r;
  });
}

EntradaHistorico ler_entrada_historico(const Json& j, const std::string& campo) {
  return protegido([&] {
    Objeto o(j, campo);
    EntradaHistorico e;
    e.id = o.id("id");
    e.data = o.texto("data");
    // A history entry must have the "numero" and "matricula" keys, though either may be null;
    // leaving the key out is an error.
    e.numero = o.texto_ou_nulo("numero");
    e.origem = o.texto("origem");
    e.destino = o.texto("destino");
    e.matricula = o.texto_ou_nulo("matricula");
    e.icao_tipo = o.texto("icao_tipo");
    e.minutos_voo = o.inteiro_ou_nulo("minutos_voo");
    e.taxa_pouso_fpm = o.numero_opc("taxa_pouso_fpm");
    e.nota = o.numero_opc("nota");
    e.status = o.texto("status");
    e.bruto = j;
    return e;
  });
}

std::vector<EntradaHistorico> ler_historico(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    return o.lista("voos",
                   [](const Json& v, const std::string& l) { return ler_entrada_historico(v, l); });
  });
}

DetalheVoo ler_detalhe_voo(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    DetalheVoo d;
    Objeto v(o.exigir_valor("voo"), "voo");
    // Fills the summary in place inside d. Its bruto receives only the "voo" object, while d.bruto
    // below keeps the complete reply.
    ResumoVoo& r = d.voo;
    r.numero = v.texto("numero");
    r.origem = v.texto("origem");
    r.destino = v.texto("destino");
    r.status = v.texto("status");
    // A null grade leaves the default dash in place, unlike in ler_resposta_fim, where the null
    // itself is kept.
    if (const Json* n = v.valor("nota")) r.nota = *n;
    r.minutos_voo = v.inteiro_opc("minutos_voo");
    r.distancia_nm = v.numero_opc("distancia_nm");
    r.taxa_pouso_fpm = v.numero_opc("taxa_pouso_fpm").value_or(0.0);
    r.comentario_admin = v.texto_opc("comentario_admin");
    r.bruto = v.json();
    d.eventos = o.lista("eventos", [](const Json& e, const std::string& l) {
      Objeto ev(e, l);
      // The time "t" may be null but not missing, whereas a missing or null "penalidade" counts as
      // 0. The values follow the member order of EventoVoo.
      return EventoVoo{ev.texto_ou_nulo("t"), ev.texto("tipo"), ev.texto("texto"),
                       ev.inteiro_opc("penalidade").value_or(0)};
    });
    d.bruto = j;
    return d;
  });
}

Estatisticas ler_estatisticas(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    Estatisticas s;
    Objeto t(o.exigir_valor("totais"), "totais");
    Totais& x = s.totais;
    // Each total must be present, even if null. A null becomes nullopt and not 0, which keeps "no
    // figure" apart from a real zero.
    x.minutos = t.numero_ou_nulo("minutos");
    x.voos = t.numero_ou_nulo("voos");
    x.distancia = t.numero_ou_nulo("distancia");
    x.combustivel = t.numero_ou_nulo("combustivel");
    x.nota_media = t.numero_ou_nulo("nota_media");
    x.pouso_medio = t.numero_ou_nulo("pouso_medio");
    x.melhor_pouso = t.numero_ou_nulo("melhor_pouso");
    x.pontuais = t.numero_ou_nulo("pontuais");
    x.com_horario = t.numero_ou_nulo("com_horario");
    x.mais_longo = t.numero_ou_nulo("mais_longo");
    x.notas_100 = t.numero_ou_nulo("notas_100");
    s.por_mes = o.lista("por_mes", [](const Json& v, const std::string& l) {
      Objeto m(v, l);
      return Mes{m.texto("mes"), m.inteiro("minutos")};
    });
    s.pousos = o.lista("pousos", [](const Json& v, const std::string& l) {
      Objeto p(v, l);
      return FaixaPouso{p.inteiro("faixa"), p.inteiro("n")};
    });
    s.por_tipo = o.lista("por_tipo", [](const Json& v, const std::string& l) {
      Objeto p(v, l);
      return PorTipo{p.texto("icao_tipo"), p.inteiro("voos"), p.inteiro("minutos")};
    });
    s.rotas = o.lista("rotas", [](const Json& v, const std::string& l) {
      Objeto r(v, l);
      return Rota{r.texto("origem"), r.texto("destino"), r.inteiro("voos")};
    });
    s.bruto = j;
    return s;
  });
}

std::string ler_chave(const Json& j) {
  return protegido([&] {
    Objeto o(j, "");
    // The key is trimmed before the test below, so one made only of blanks is reported as missing
    // as well.
    std::string chave = aparar(o.texto("chave"));
    // An empty key would look signed in and fail at the first call.
    if (chave.empty()) sem_campo("chave");
    return chave;
  });
}

std::string texto_id(const Json& id) {
  // dump() on a string would keep the JSON quotes, so text is taken by its content: both 57 and
  // "57" give 57.
  if (id.is_string()) return id.get<std::string>();
  return id.dump();
}

std::string codificar_componente(std::string_view valor) {
  // A segment of only dots would walk the path up; its dots are encoded too.
  const bool so_pontos = valor.find_first_not_of('.') == std::string_view::npos;
  return por_cento(valor, so_pontos ? "-_~" : "-_.~");
}

bool id_so_digitos(const Json& id) {
  // Works on the text form, so 57 and "057" qualify, while -5 fails on its sign and 57.0 on its
  // point.
  const std::string t = texto_id(id);
  if (t.empty()) return false;
  for (unsigned char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

namespace {

// Ids go into paths through here, so a "/" or "?" within a text id cannot change which address is
// called.
std::string seg(const Json& id) {
  return codificar_componente(texto_id(id));
}

}  // namespace

std::string entrar(const Site& site, std::string_view login, std::string_view senha) {
  // The sign-in always goes without a key.
  const Site sem_chave = site.sem_chave();
  // Only the login is trimmed; the password goes exactly as given, since blanks may be part of it.
  Json corpo = {{"login", aparar(login)}, {"senha", std::string(senha)}};
  return ler_chave(sem_chave.chamar("POST", "/api/acars-entrar", corpo));
}

Perfil perfil(const Site& site) {
  return ler_perfil(site.chamar("GET", "/api/acars/eu"));
}

std::vector<Aeroporto> aeroportos(const Site& site) {
  return ler_aeroportos(site.chamar("GET", "/api/aeroportos"));
}

void salvar_simbrief(const Site& site, std::string_view usuario) {
  site.chamar("POST", "/api/acars/simbrief", Json{{"usuario", aparar(usuario)}});
}

std::vector<VooHorario> voos_dia(const Site& site) {
  return ler_voos_dia(site.chamar("GET", "/api/acars/voos"));
}

void reservar_lote(const Site& site, const std::vector<ItemReserva>& itens) {
  // Starts as an explicit array so that an empty `itens` is sent as [] and not as null, which is
  // what a default Json would hold.
  Json lista = Json::array();
  for (const auto& i : itens)
    lista.push_back({{"numero", i.numero}, {"perna", i.perna}, {"data_voo", i.data_voo}});
  site.chamar("POST", "/api/acars/reservas/lote", Json{{"itens", lista}});
}

void cancelar_reserva(const Site& site, const Json& id) {
  site.chamar("DELETE", "/api/acars/reservas/" + seg(id));
}

std::vector<Viagem> conexoes(const Site& site, std::string_view origem, std::string_view destino,
                             std::string_view data) {
  // Each value is encoded separately, before joining, so an "&" or "=" inside one cannot start
  // another parameter.
  const std::string caminho = "/api/conexoes?origem=" + codificar_componente(origem) +
                              "&destino=" + codificar_componente(destino) +
                              "&data=" + codificar_componente(data);
  return ler_conexoes(site.chamar("GET", caminho));
}

Briefing briefing(const Site& site, const Json& id) {
  return ler_briefing(site.chamar("GET", "/api/acars/briefing/" + seg(id)));
}

Json iniciar_voo(const Site& site, const Json& reserva_id, std::string_view sim) {
  // The reservation id travels in the body with its original JSON type, a number staying a number;
  // only ids placed in a path become text.
  Json corpo = {{"reserva_id", reserva_id}, {"sim", std::string(sim)}};
  // Parsing serves as the check and the typed record is then dropped, leaving the full object. An
  // error raised by this check comes after the site has already answered the start request.
  return ler_info_voo(site.chamar("POST", "/api/acars/iniciar", corpo)).bruto;
}

void enviar_posicoes(const Site& site, const Json& voo_id, const Json& posicoes,
                     const Json& eventos) {
  Json corpo = {{"posicoes", posicoes}, {"eventos", eventos}};
  // The reply is not parsed, so a call that returns says only that chamar did not throw.
  site.chamar("POST", "/api/acars/" + seg(voo_id) + "/posicao", corpo);
}

RespostaFim finalizar_voo(const Site& site, const Json& voo_id, const Json& relatorio) {
  return ler_resposta_fim(
      site.chamar("POST", "/api/acars/" + seg(voo_id) + "/finalizar", relatorio));
}

void cancelar_voo(const Site& site, const Json& voo_id) {
  // Sends {} as the body, not null.
  site.chamar("POST", "/api/acars/" + seg(voo_id) + "/cancelar", Json::object());
}

std::vector<EntradaHistorico> historico(const Site& site) {
  return ler_historico(site.chamar("GET", "/api/acars/historico"));
}

DetalheVoo detalhe_voo(const Site& site, const Json& id) {
  return ler_detalhe_voo(site.chamar("GET", "/api/acars/historico/" + seg(id)));
}

Estatisticas estatisticas(const Site& site) {
  return ler_estatisticas(site.chamar("GET", "/api/acars/estatisticas"));
}

}  // namespace darevuze::site
