/*
 * Turns the day's list of flights into the texts of the booking table, its filters and its
 * questions, with plain functions that keep no state. linhas_voos is the centre: it takes row ids
 * over the whole list, drops flights with passa, then fills the cells from the text functions. The
 * filters work on text: escolhas_filtros builds labels such as "SBGR – Guarulhos" and nomeia later
 * finds the code at the start of the chosen one, so the code and the blank after it must stay
 * first. The pilot's types decide, through _pode, what can be booked and how a row is tagged.
 */
#include "ui/horario_dia.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "ui/kit/formatos.h"

namespace darevuze::ui {

namespace {

// Exact comparison, with no folding of case or blanks; an empty list contains nothing.
bool tem(const std::vector<std::string>& lista, std::string_view s) {
  return std::find(lista.begin(), lista.end(), s) != lista.end();
}

// The filter's text names this code: the code, then a blank or nothing. A bare
// prefix would let "SBG" pass under "SBGR – Guarulhos".
bool nomeia(std::string_view texto, std::string_view codigo) {
  // substr stops at the end of a short text, which then just compares unequal. With "SBGR –
  // Guarulhos", the code "SBGR" finds a blank at index 4 and passes, while "SBG" finds "R" at
  // index 3 and fails.
  if (codigo.empty() || texto.substr(0, codigo.size()) != codigo) return false;
  return texto.size() == codigo.size() || texto[codigo.size()] == ' ';
}

// "Todas", then the distinct labels sorted by code and then by label.
std::vector<std::string> ordenar(std::vector<std::pair<std::string, std::string>> pares) {
  std::sort(pares.begin(), pares.end());
  std::vector<std::string> r{std::string(TODAS)};
  std::set<std::string> vistos;
  // Distinct means by label, not by code: one code sent with two city names gives two choices.
  // insert copies the label into the set first, so moving it out afterwards is sound.
  for (auto& [codigo, rotulo] : pares)
    if (vistos.insert(rotulo).second) r.push_back(std::move(rotulo));
  return r;
}

}  // namespace

RegrasReserva regras_de(const std::optional<site::Perfil>& perfil) {
  RegrasReserva r;
  // With no profile the type list stays empty, so _pode refuses every flight.
  if (!perfil) return r;
  r.tipos = perfil->tipos;
  r.antecedencia_min = perfil->antecedencia_min;
  r.max_reservas = perfil->max_reservas;
  return r;
}

bool _pode(const site::VooHorario& v, const std::vector<std::string>& tipos) {
  return v.situacao == "livre" && tem(tipos, v.icao_tipo);
}

std::string _chave_voo(const site::VooHorario& v) {
  return v.numero + "|" + std::to_string(v.perna) + "|" + v.data_voo;
}

std::vector<std::string> ids_linhas(const std::vector<site::VooHorario>& voos) {
  std::vector<std::string> ids;
  ids.reserve(voos.size());
  std::set<std::string> usados;
  std::map<std::string, int> vezes;
  for (const auto& v : voos) {
    const std::string chave = _chave_voo(v);
    // A reference into the map, so the count carries over to the next flight with this key. Three
    // flights with key K get K, K#2 and K#3; the ids thus depend on the order of the list.
    int& n = vezes[chave];
    std::string id = ++n == 1 ? chave : chave + "#" + std::to_string(n);
    // A key that itself ends in "#n" could meet a suffixed one: count on.
    while (!usados.insert(id).second) id = chave + "#" + std::to_string(++n);
    ids.push_back(std::move(id));
  }
  return ids;
}

std::string nome_tipo(std::string_view icao) {
  return rotulo(TIPOS, icao);
}

std::string situacao_minuscula(std::string_view codigo) {
  // Through QString because the labels are UTF-8: lowering byte by byte would miss accented
  // letters.
  return QString::fromStdString(rotulo(SITUACAO, codigo)).toLower().toStdString();
}

EscolhasFiltros escolhas_filtros(const std::vector<site::VooHorario>& voos) {
  std::vector<std::pair<std::string, std::string>> o, d, t, m;
  for (const auto& v : voos) {
    const std::string tipo = nome_tipo(v.icao_tipo);
    o.emplace_back(v.origem, v.origem + " – " + v.cidade_origem);
    d.emplace_back(v.destino, v.destino + " – " + v.cidade_destino);
    // The label has no code in it, so two codes with the same display name collapse into one
    // choice; passa compares names too and lets both through.
    t.emplace_back(v.icao_tipo, tipo);
    m.emplace_back(v.matricula, v.matricula + " – " + tipo);
  }
  return {ordenar(std::move(o)), ordenar(std::move(d)), ordenar(std::move(t)),
          ordenar(std::move(m))};
}

bool passa(const site::VooHorario& v, const Filtros& f, const std::vector<std::string>& tipos) {
  if (f.origem != TODAS && !nomeia(f.origem, v.origem)) return false;
  if (f.destino != TODAS && !nomeia(f.destino, v.destino)) return false;
  if (f.tipo != TODAS && f.tipo != nome_tipo(v.icao_tipo)) return false;
  if (f.mat != TODAS && !nomeia(f.mat, v.matricula)) return false;
  // With the check box on, a flight must also be bookable by this pilot.
  return !f.so_reservaveis || _pode(v, tipos);
}

std::string texto_situacao(const site::VooHorario& v, const std::vector<std::string>& tipos) {
  // Comes before the pilot is looked at, so a free flight of a barred type reads this way even
  // when someone already holds a seat on it.
  if (v.situacao == "livre" && !tem(tipos, v.icao_tipo)) return "Livre (patente maior)";
  std::string t = rotulo(SITUACAO, v.situacao);
  const std::string piloto = v.piloto.value_or("");
  // Free and yet held: the flight takes more than one pilot, and you may still book it.
  // Short, with no name, so that the cell stays whole in a narrow table.
  if (!piloto.empty() && v.situacao == "livre") return "Livre (+1 piloto)";
  if (!piloto.empty()) {
    // For "reservado" and "voado" the other pilot is named as company ("também com"); in the other
    // situations that reach here, as the holder ("reservado por").
    const bool seu = v.situacao == "reservado" || v.situacao == "voado";
    t += " — ";
    t += seu ? "também com" : "reservado por";
    t += " " + piloto;
  }
  return t;
}

std::string texto_numero(const site::VooHorario& v) {
  std::string t = v.numero;
  // Leg 2 of 3 adds "  2/3"; a flight with a single leg shows only its number.
  if (v.pernas > 1) t += "  " + std::to_string(v.perna) + "/" + std::to_string(v.pernas);
  if (v.partida_local < MADRUGADA) t += "  ☾";
  return t;
}

std::vector<LinhaVoo> linhas_voos(const std::vector<site::VooHorario>& voos, const Filtros& f,
                                  const std::vector<std::string>& tipos) {
  // Taken from the unfiltered list and read by index i, so a row keeps its id when the filters
  // change. Ids made after filtering could give a repeated key another suffix.
  const auto ids = ids_linhas(voos);
  std::vector<LinhaVoo> linhas;
  linhas.reserve(voos.size() + 2);
  bool separou = false;
  // Counts flight rows only, closed ones included, so the separator does not shift the striping.
  int n = 0;
  for (std::size_t i = 0; i < voos.size(); ++i) {
    const auto& v = voos[i];
    if (!passa(v, f, tipos)) continue;
    // Placed before the first flight of the coming night that passes the filters, and only once;
    // if none passes there is no separator. This relies on the list having those flights after the
    // day's own.
    if (v.proxima && !separou) {
      separou = true;
      LinhaVoo s;
      s.celulas[2] = "Próxima madrugada — " + data_completa(v.data_voo) + " (corujões)";
      s.tag = "separador";
      linhas.push_back(std::move(s));
    }
    LinhaVoo l;
    l.id = ids[i];
    // The order is that of the table's columns, and the separator's text sits in index 2 of the
    // same array.
    l.celulas = {texto_numero(v),
                 hora_brasilia(v.partida_local),
                 v.origem + " " + v.cidade_origem,
                 v.destino + " " + v.cidade_destino,
                 hora_brasilia(v.chegada_local),
                 v.matricula + " " + nome_tipo(v.icao_tipo),
                 hm(static_cast<double>(v.duracao_min)),
                 texto_situacao(v, tipos)};
    // Closed wins over striping: a flight that can't be booked is "fechado" whether its row is odd
    // or even.
    if (!_pode(v, tipos))
      l.tag = "fechado";
    else if (n % 2 == 1)
      l.tag = "par";
    linhas.push_back(std::move(l));
    ++n;
  }
  // The separator is added only together with a flight, so this message is then the sole row.
  if (n == 0) {
    LinhaVoo vazia;
    vazia.celulas[2] = "Nenhum voo com esses filtros agora.";
    vazia.tag = "fechado";
    linhas.push_back(std::move(vazia));
  }
  return linhas;
}

std::string rodape_voos(const RegrasReserva& r, std::size_t reservas) {
  return "Reservas fecham " + std::to_string(r.antecedencia_min) + " min antes · você tem " +
         std::to_string(reservas) + " de " + std::to_string(r.max_reservas) +
         " · horários de Brasília · ☾ = corujão";
}

site::ItemReserva item_de(const site::VooHorario& v) {
  // The same three fields as _chave_voo, given by position, so their order must follow
  // ItemReserva.
  return {v.numero, v.perna, v.data_voo};
}

std::string texto_indisponivel(const site::VooHorario& v) {
  // Meant for flights that _pode refuses: if such a flight is still "livre", the type is the only
  // reason left.
  const std::string motivo =
      v.situacao == "livre" ? "patente maior" : situacao_minuscula(v.situacao);
  return "O " + v.numero + " não está disponível para você (" + motivo + ").";
}

std::vector<site::VooHorario> pernas_do_voo(const std::vector<site::VooHorario>& voos,
                                            const site::VooHorario& v) {
  std::vector<site::VooHorario> r;
  for (const auto& o : voos)
    if (o.numero == v.numero && o.data_voo == v.data_voo) r.push_back(o);
  // unique drops neighbours only, hence the sort by leg first. Legs 2, 1, 2 become 1, 2, 2 and
  // then 1, 2; being stable, the sort keeps the copy received first.
  std::stable_sort(r.begin(), r.end(),
                   [](const auto& a, const auto& b) { return a.perna < b.perna; });
  // A leg the site sent twice would be booked twice and refuse the whole batch.
  r.erase(std::unique(r.begin(), r.end(),
                      [](const auto& a, const auto& b) { return a.perna == b.perna; }),
          r.end());
  return r;
}

std::string pergunta_voo_inteiro(const site::VooHorario& v, std::size_t pernas) {
  return "O " + v.numero + " é um voo com escala: " + v.rota_voo.value_or("") +
         "\n\nSim = reservar o VOO INTEIRO (" + std::to_string(pernas) +
         " trechos)\nNão = só este trecho (" + v.origem + " → " + v.destino + ", " +
         hora_brasilia(v.partida_local) + ")";
}

std::string pergunta_trecho(const site::VooHorario& v) {
  return "Reservar o " + v.numero + " " + v.origem + " → " + v.destino + "?\n\nPartida " +
         hora_brasilia(v.partida_local) + " em " + data_completa(v.data_voo) + " · " + v.matricula +
         " " + nome_tipo(v.icao_tipo);
}

std::string texto_reservado(const std::vector<site::ItemReserva>& itens) {
  std::string t = "Reservado: ";
  for (std::size_t i = 0; i < itens.size(); ++i) {
    if (i > 0) t += ", ";
    t += itens[i].numero;
    // Leg 1 goes unnamed, so a direct flight reads as its number alone.
    if (itens[i].perna > 1) t += " trecho " + std::to_string(itens[i].perna);
  }
  return t + ".";
}

}  // namespace darevuze::ui
