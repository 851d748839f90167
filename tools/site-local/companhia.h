#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "tools/site-local/banco.h"
#include "tools/site-local/dados_semente.h"

namespace darevuze::site_local {

inline constexpr int ANTECEDENCIA_MIN = 30;
inline constexpr int MAX_RESERVAS = 5;
inline constexpr int ITERACOES_SENHA = 100000;

// The airline as the local site keeps it: pilots, keys, timetable, reservations
// and flights in one SQLite file. Every operation takes the pilot (from the key)
// and the request's parsed JSON, and either returns the reply or throws
// ErroPedido. Any thread: one lock serialises every operation.
class Companhia {
 public:
  // Opens the file, creating and seeding it when it is new. `iteracoes` is the
  // PBKDF2 count for passwords set from now on.
  Companhia(const std::filesystem::path& arquivo, const Relogio& relogio,
            int iteracoes = ITERACOES_SENHA);

  // Demo accounts created with a new file and their passwords (shown once);
  // empty when the file already existed.
  const std::vector<std::pair<std::string, std::string>>& senhas_novas() const {
    return senhas_novas_;
  }

  // Adds the pilot or sets a new password (revoking its keys).
  void definir_piloto(std::string_view codigo, std::string_view senha);

  // The pilot that owns the key; throws 401 otherwise.
  std::int64_t piloto_da_chave(std::string_view chave);

  // `endereco`: the client's address. After TENTATIVAS_ENTRADA failed sign-ins
  // within JANELA_ENTRADA_S, for one login or from one address, every sign-in
  // of either is refused with 429 until the oldest failure leaves the window.
  Json entrar(const Json& corpo, const std::string& endereco = "");
  static constexpr int TENTATIVAS_ENTRADA = 5;
  static constexpr double JANELA_ENTRADA_S = 60.0;
  Json perfil(std::int64_t piloto);
  Json aeroportos();
  Json salvar_simbrief(std::int64_t piloto, const Json& corpo);
  Json voos_do_dia(std::int64_t piloto);
  Json reservar_lote(std::int64_t piloto, const Json& corpo);
  Json cancelar_reserva(std::int64_t piloto, std::string_view id);
  Json conexoes(std::int64_t piloto, std::string_view origem, std::string_view destino,
                std::string_view data);
  Json briefing(std::int64_t piloto, std::string_view id);
  Json iniciar_voo(std::int64_t piloto, const Json& corpo);
  Json posicao(std::int64_t piloto, std::string_view voo_id, const Json& corpo);
  Json finalizar(std::int64_t piloto, std::string_view voo_id, const Json& corpo);
  Json cancelar_voo(std::int64_t piloto, std::string_view voo_id);
  Json historico(std::int64_t piloto);
  Json detalhe(std::int64_t piloto, std::string_view id);
  Json estatisticas(std::int64_t piloto);

  double agora() const { return relogio_.agora(); }

 private:
  struct Linha;
  struct Carreira;

  std::unique_lock<std::mutex> _travar();
  void _criar_esquema();
  void _semear_base();
  void _semear_historico();
  void _semear_demo_hoje();
  void _garantir_horario();
  void _semear_dia(const std::string& data);
  void _semear_colega();
  void _semear_colega_dia();

  std::vector<Linha> _linhas(std::string_view filtro, const std::vector<std::string>& valores);
  std::optional<Linha> _linha(std::int64_t id);
  std::optional<Linha> _linha(std::string_view numero, std::int64_t perna, std::string_view data);
  std::vector<Linha> _linhas_listadas();
  std::string _situacao(std::int64_t piloto, const Linha& l);
  std::optional<std::string> _outro_piloto(std::int64_t piloto, std::int64_t linha);

  Carreira _carreira(std::int64_t piloto);
  std::int64_t _reservas_ativas(std::int64_t piloto);
  std::int64_t _inserir_reserva(std::int64_t piloto, std::int64_t linha, std::string_view estado);
  Json _reserva(std::int64_t piloto, std::int64_t reserva);
  std::vector<std::int64_t> _ids_reservas_ativas(std::int64_t piloto);
  std::int64_t _inserir_voo_passado(std::int64_t piloto, const LinhaHorario& l, int atraso_min,
                                    long long toque,
                                    const std::vector<std::pair<std::string, long long>>& alertas,
                                    std::optional<std::string> status_admin,
                                    std::optional<std::string> comentario_admin);
  std::int64_t _voo_aberto_do_piloto(std::int64_t piloto, std::string_view voo_id);

  // Failed sign-ins (monotonic seconds) by "login:…" and "endereco:…".
  std::mutex m_falhas_;
  std::map<std::string, std::deque<double>> falhas_entrada_;
  bool _entradas_esgotadas(const std::vector<std::string>& chaves);
  void _falhou_entrada(const std::vector<std::string>& chaves);

  mutable std::mutex m_;
  Banco banco_;
  const Relogio& relogio_;
  const int iteracoes_;  // read outside the lock by entrar and definir_piloto
  std::string dia_horario_;
  std::vector<std::pair<std::string, std::string>> senhas_novas_;
};

}  // namespace darevuze::site_local
