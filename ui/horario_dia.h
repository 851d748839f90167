#pragma once

// The day's timetable as the booking page shows it: filter choices, table rows,
// footer and the texts of the booking questions. Pure: any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/mensagens.h"

namespace darevuze::ui {

inline constexpr std::string_view TODAS = "Todas";

// The four filters' chosen texts and the "Só reserváveis" check box.
struct Filtros {
  std::string origem{TODAS}, destino{TODAS}, tipo{TODAS}, mat{TODAS};
  bool so_reservaveis = true;
};

// Each filter's choices: "Todas", then the distinct labels of the list.
struct EscolhasFiltros {
  std::vector<std::string> origem, destino, tipo, mat;
};

// The booking rules of the profile, with the defaults of a missing profile.
struct RegrasReserva {
  std::vector<std::string> tipos;
  long long antecedencia_min = 30;
  long long max_reservas = 5;
};
RegrasReserva regras_de(const std::optional<site::Perfil>& perfil);

// One row of the flights table; `id` is empty for the separator and for the
// row that says nothing passed the filters.
inline constexpr std::size_t COLUNAS_VOOS = 8;
struct LinhaVoo {
  std::string id;
  std::array<std::string, COLUNAS_VOOS> celulas;
  std::string tag;  // "par", "fechado", "separador" or empty
};

// Free, and of a type the pilot's rank allows.
bool _pode(const site::VooHorario& v, const std::vector<std::string>& tipos);
// "{numero}|{perna}|{data_voo}".
std::string _chave_voo(const site::VooHorario& v);
// Row identifiers of the whole list, in order: the flight key, or for a key the
// site sent again the key followed by "#2", "#3"…, so that every row has its own.
std::vector<std::string> ids_linhas(const std::vector<site::VooHorario>& voos);

// The type's display name, or the code itself.
std::string nome_tipo(std::string_view icao);
// The situation's label (or the code itself) in lower case.
std::string situacao_minuscula(std::string_view codigo);

EscolhasFiltros escolhas_filtros(const std::vector<site::VooHorario>& voos);
// The five tests of the table.
bool passa(const site::VooHorario& v, const Filtros& f, const std::vector<std::string>& tipos);

std::string texto_situacao(const site::VooHorario& v, const std::vector<std::string>& tipos);
std::string texto_numero(const site::VooHorario& v);
// The table's rows for the list as received, the filters and the pilot's types.
std::vector<LinhaVoo> linhas_voos(const std::vector<site::VooHorario>& voos, const Filtros& f,
                                  const std::vector<std::string>& tipos);
std::string rodape_voos(const RegrasReserva& r, std::size_t reservas);

// ---- Booking from the table.
site::ItemReserva item_de(const site::VooHorario& v);
// "O {numero} não está disponível para você ({motivo})."
std::string texto_indisponivel(const site::VooHorario& v);
// The legs of v's flight (same number and date) in the whole list, by leg, each
// leg once.
std::vector<site::VooHorario> pernas_do_voo(const std::vector<site::VooHorario>& voos,
                                            const site::VooHorario& v);
std::string pergunta_voo_inteiro(const site::VooHorario& v, std::size_t pernas);
std::string pergunta_trecho(const site::VooHorario& v);
// "Reservado: {numero}, {numero} trecho 2."
std::string texto_reservado(const std::vector<site::ItemReserva>& itens);

}  // namespace darevuze::ui
