#pragma once

// Every request of the airline site and the records its replies carry.
//
// Each reply is checked before use: a missing required field or one of the wrong
// type raises ErroSite without a code, with a message naming the field, e.g.
// "Resposta do site sem o campo \"reservas\"." A present null counts as absent for
// optional fields. Every record keeps its source object in `bruto`, for the values
// the window shows as sent.
//
// All request functions block: any thread but the window's.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "site/site.h"

namespace darevuze::site {

struct Reserva {
  Json id;  // whole number (text accepted): sent by its text form
  std::string numero;
  long long pernas = 1;
  std::optional<long long> perna;  // required when pernas > 1
  std::string data_voo;
  std::string partida_local;
  std::string partida_utc;
  std::string chegada_local = "—";
  std::optional<std::string> chegada_utc;  // required in the briefing's reservation
  std::string origem, destino;
  std::string cidade_origem, cidade_destino;  // empty when absent or null
  std::string matricula;
  std::optional<std::string> modelo;     // must be present (may be null) in the profile
  std::optional<std::string> icao_tipo;  // required when modelo is empty
  long long duracao_min = 0;
  std::optional<double> distancia_nm;
  Json bruto;
};

struct Piloto {
  std::string nome;
  std::string codigo;
};

struct ProximaPatente {
  std::string nome;
  double horas = 0;  // 0: the progress bar is full
};

struct VooAberto {
  Json id;
};

struct Perfil {
  Piloto piloto;
  std::string patente;
  std::optional<ProximaPatente> proxima_patente;
  double horas = 0;
  Json voos_aprovados = "—";  // shown by its text form
  std::vector<Reserva> reservas;
  std::optional<VooAberto> voo_aberto;
  std::optional<std::string> simbrief_usuario;
  std::vector<std::string> tipos;
  long long antecedencia_min = 30;
  long long max_reservas = 5;
  Json bruto;
};

struct Aeroporto {
  std::string icao;
  double lat = 0;
  double lon = 0;
  std::string cidade;
  Json bruto;
};

struct VooHorario {
  std::string numero;
  long long pernas = 1;
  long long perna = 1;  // required when pernas > 1
  std::string data_voo;
  std::string origem, destino;
  std::string cidade_origem, cidade_destino;  // empty when absent or null
  std::string partida_local, chegada_local;
  long long duracao_min = 0;
  std::string matricula;
  std::string icao_tipo;
  std::string situacao;  // "livre", "reservado", "voado", "encerrado"
  std::optional<std::string> piloto;
  bool proxima = false;
  std::optional<std::string> rota_voo;
  Json bruto;
};

struct ItemReserva {
  std::string numero;
  long long perna = 1;
  std::string data_voo;
};

struct Trecho {
  std::string numero;
  long long perna = 1;
  long long pernas = 1;
  std::string data_voo;
  std::string origem, destino;
  std::string partida_local, chegada_local;
  std::string matricula;
  std::string icao_tipo;
  std::string situacao;
  Json bruto;
};

struct Viagem {
  std::vector<Trecho> trechos;
  long long conexoes = 0;
  bool livre = false;
  std::string partida, chegada;
  long long minutos = 0;
  Json bruto;
};

struct Pesos {
  std::optional<double> pax, zfw, tow;  // tow required when zfw is present
};

struct Combustivel {
  std::optional<double> taxi, viagem, contingencia, alternado, reserva, extra, rampa, pouso;
};

struct PlanoVoo {
  std::string unidade = "kgs";
  std::optional<double> nivel;
  std::optional<Json> ci;  // shown as sent
  std::optional<std::string> pista_saida, pista_chegada;
  std::optional<std::string> alternado;
  std::optional<long long> tempo_rota_s;
  std::optional<double> dist_rota;
  Pesos pesos;
  Combustivel combustivel;
  std::optional<std::string> origem, rota, destino;
  Json bruto;
  // Kilograms when the unit begins with "kg" in any case, else pounds.
  bool em_kg() const;
};

struct AeroportoBriefing {
  std::string icao;
  std::optional<std::string> nome;
  std::optional<std::string> cidade;
};

struct Briefing {
  Reserva reserva;
  std::optional<PlanoVoo> ofp;
  bool ofp_confere = false;
  std::optional<std::string> ofp_erro;
  std::optional<std::string> simbrief_usuario;
  std::vector<AeroportoBriefing> aeroportos;
  Json bruto;
};

// Typed view of the flight-start info; the flight keeps `bruto` whole.
struct InfoVoo {
  Json voo_id;  // any value but null; sent by its text form
  std::string numero;
  std::string origem, destino;
  std::string matricula;
  std::string partida_local, chegada_local;
  Json bruto;
};

struct RespostaFim {
  std::string status;  // "aprovado", "pendente" or another code shown as sent
  Json nota;           // shown as sent
  std::vector<std::string> observacoes;
  Json bruto;
};

struct EntradaHistorico {
  Json id;  // whole number (text accepted); detail only when its text is all digits
  std::string data;
  std::optional<std::string> numero;  // present, may be null
  std::string origem, destino;
  std::optional<std::string> matricula;  // present, may be null
  std::string icao_tipo;
  std::optional<long long> minutos_voo;  // present, may be null
  std::optional<double> taxa_pouso_fpm;
  std::optional<double> nota;
  std::string status;
  Json bruto;
};

struct ResumoVoo {
  std::string numero, origem, destino, status;
  Json nota = "—";  // shown as sent
  std::optional<long long> minutos_voo;
  std::optional<double> distancia_nm;
  double taxa_pouso_fpm = 0;
  std::optional<std::string> comentario_admin;
  Json bruto;
};

struct EventoVoo {
  std::optional<std::string> t;  // present, may be null
  std::string tipo;
  std::string texto;
  long long penalidade = 0;
};

struct DetalheVoo {
  ResumoVoo voo;
  std::vector<EventoVoo> eventos;
  Json bruto;
};

// Figures the site may leave null (no flights yet) are nullopt.
struct Totais {
  std::optional<double> minutos, voos, distancia, combustivel, nota_media, pouso_medio,
      melhor_pouso, pontuais, com_horario, mais_longo, notas_100;
};

struct Mes {
  std::string mes;  // begins with "%Y-%m"
  long long minutos = 0;
};

struct FaixaPouso {
  long long faixa = 0;  // 0 to 5
  long long n = 0;
};

struct PorTipo {
  std::string icao_tipo;
  long long voos = 0;
  long long minutos = 0;
};

struct Rota {
  std::string origem, destino;
  long long voos = 0;
};

struct Estatisticas {
  Totais totais;
  std::vector<Mes> por_mes;
  std::vector<FaixaPouso> pousos;
  std::vector<PorTipo> por_tipo;
  std::vector<Rota> rotas;
  Json bruto;
  // Count of a touchdown band: the first item with that band, 0 when none.
  long long pousos_na_faixa(long long faixa) const;
};

// Parsers (pure; throw ErroSite without a code). `campo` names the record's
// place in the reply in error messages.
enum class OrigemReserva { perfil, briefing, outra };
Reserva ler_reserva(const Json& j, OrigemReserva origem = OrigemReserva::outra,
                    const std::string& campo = "reserva");
Perfil ler_perfil(const Json& j);
Aeroporto ler_aeroporto(const Json& j, const std::string& campo = "aeroporto");
std::vector<Aeroporto> ler_aeroportos(const Json& j);
VooHorario ler_voo_horario(const Json& j, const std::string& campo = "voo");
std::vector<VooHorario> ler_voos_dia(const Json& j);  // {"voos": [...]}
Trecho ler_trecho(const Json& j, const std::string& campo = "trecho");
Viagem ler_viagem(const Json& j, const std::string& campo = "viagem");
std::vector<Viagem> ler_conexoes(const Json& j);  // {"viagens": [...]}
PlanoVoo ler_plano_voo(const Json& j, const std::string& campo = "ofp");
Briefing ler_briefing(const Json& j);
InfoVoo ler_info_voo(const Json& j);
RespostaFim ler_resposta_fim(const Json& j);
EntradaHistorico ler_entrada_historico(const Json& j, const std::string& campo = "voo");
std::vector<EntradaHistorico> ler_historico(const Json& j);  // {"voos": [...]}
DetalheVoo ler_detalhe_voo(const Json& j);
Estatisticas ler_estatisticas(const Json& j);
// The sign-in reply's "chave".
std::string ler_chave(const Json& j);

// An id or code as it goes into a path or query: a JSON number by its text form
// (57 -> "57"), a JSON string by its content.
std::string texto_id(const Json& id);
// Percent-encodes everything but unreserved characters (RFC 3986), so that a
// value stays one path segment or one query value.
std::string codificar_componente(std::string_view valor);
// True when the id's text form is a non-empty run of digits.
bool id_so_digitos(const Json& id);

// Requests, in the order of the site's catalogue.
std::string entrar(const Site&, std::string_view login, std::string_view senha);  // -> "chave"
Perfil perfil(const Site&);
std::vector<Aeroporto> aeroportos(const Site&);
void salvar_simbrief(const Site&, std::string_view usuario);
std::vector<VooHorario> voos_dia(const Site&);
void reservar_lote(const Site&, const std::vector<ItemReserva>&);
void cancelar_reserva(const Site&, const Json& id);
std::vector<Viagem> conexoes(const Site&, std::string_view origem, std::string_view destino,
                             std::string_view data);
Briefing briefing(const Site&, const Json& id);
// The flight-start info, checked, kept whole.
Json iniciar_voo(const Site&, const Json& reserva_id, std::string_view sim);
// Both lists empty make a keep-alive.
void enviar_posicoes(const Site&, const Json& voo_id, const Json& posicoes, const Json& eventos);
RespostaFim finalizar_voo(const Site&, const Json& voo_id, const Json& relatorio);
void cancelar_voo(const Site&, const Json& voo_id);
std::vector<EntradaHistorico> historico(const Site&);
DetalheVoo detalhe_voo(const Site&, const Json& id);
Estatisticas estatisticas(const Site&);

}  // namespace darevuze::site
