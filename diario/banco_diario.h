#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "diario/leituras.h"
#include "flight/diario_voo.h"
#include "tracker/rastreador.h"

struct sqlite3;

namespace darevuze::diario {

// Schema version kept in the file's user_version.
inline constexpr int VERSAO_BANCO = 1;
// "DzDr" in the file's application_id: a logbook of ours.
inline constexpr int ID_APLICACAO = 0x447A4472;

// What became of a flight, as the list shows it.
inline constexpr const char* EM_ANDAMENTO = "em andamento";
inline constexpr const char* ENVIADO = "enviado";
inline constexpr const char* CANCELADO = "cancelado";
inline constexpr const char* NAO_ENVIADO = "não enviado";

// One flight of the list.
struct ResumoVoo {
  long long id = 0;  // the logbook's number of the flight
  std::string url, voo_id, piloto, numero, origem, destino, matricula, tipo, sim;
  double inicio = 0;                   // wall clock of the start, UTC seconds
  std::string situacao;                // EM_ANDAMENTO, ENVIADO, CANCELADO or NAO_ENVIADO
  std::optional<long long> minutos;    // block time of the report
  std::optional<long long> toque_fpm;  // latest touchdown, positive
  std::string status;                  // the site's status code, once answered
  Json nota;                           // the site's grade as sent; null until then
  long long leituras = 0;
  long long retomadas = 0;
};

struct EventoDiario {
  long long n = 0;        // index in the tracker's event list
  long long leitura = 0;  // index of the reading that raised it
  rastreio::Evento e;
};

// A whole flight, readings and all.
struct VooDiario {
  ResumoVoo resumo;
  Json info;                // the flight-start info as the site sent it
  double intervalo = 30;    // the tracker's position interval
  Json relatorio;           // the report as sent; null when none
  double relatorio_em = 0;  // wall clock the report was built at
  Json resposta;            // the site's finish reply; null when none
  std::vector<Leitura> leituras;
  std::vector<EventoDiario> eventos;
};

// Where the writer stands in one flight's record: the open block of readings.
struct Gravacao {
  long long id = 0;
  long long bloco = 0;     // number of the open block
  long long primeira = 0;  // index of its first reading in the flight
  double t_inicio = 0;     // tracker clock before its first reading
  std::vector<Leitura> leituras;
  std::optional<long long> toque_fpm;
  bool pendente = false;  // the open block changed since it was last written
  // While the block is open: its first `em_pecas` readings packed as pieces
  // (acrescentar_peca), written as they are; empty once it is to be packed whole.
  std::string pecas = {};
  std::size_t em_pecas = 0;
};

// SQLite's answer for a damaged file, or one that is not a database at all
// ("database disk image is malformed", "file is not a database").
struct DiarioDanificado : ErroDiario {
  using ErroDiario::ErroDiario;
};

// The file or its folder refuses access: SQLite could not open it, or could not
// write beside it (its shared-memory index, even to read a logbook in WAL mode).
struct DiarioInacessivel : ErroDiario {
  using ErroDiario::ErroDiario;
};

// A logbook written by a newer version of the program: left alone, never retried.
struct DiarioRecusado : ErroDiario {
  using ErroDiario::ErroDiario;
};

// SQLite's failure `rc` on `db` (may be null) for the pilot: our words, then
// SQLite's and the system's own in parentheses ("disco cheio (database or disk
// is full)").
std::string motivo_sqlite(sqlite3* db, int rc);

// One connection to a logbook file. Not for two threads at once.
class BancoDiario {
 public:
  // Opens `arquivo` for writing, creating it and its folder. A file that is not
  // a logbook of ours, or is damaged, is moved aside (`avisar` gets one line
  // saying where) and a new one started. Throws ErroDiario when the logbook
  // cannot be written, or was written by a newer version (it is left alone).
  // The look at the file and its migration are one write transaction, so that
  // another opener of the same path, in this process or another, sees either
  // no logbook or a finished one, never a half-made one to set aside.
  static std::unique_ptr<BancoDiario> abrir(const std::filesystem::path& arquivo,
                                            const std::function<void(const std::string&)>& avisar);
  // The logbook answered DiarioDanificado past its header: moves it aside as
  // abrir does (`avisar` gets the line) and opens a new one in its place. The
  // caller has closed its own connection to it first.
  static std::unique_ptr<BancoDiario> recomecar(
      const std::filesystem::path& arquivo, const std::function<void(const std::string&)>& avisar);
  // Reading only; throws ErroDiario when the file is missing or not ours.
  static std::unique_ptr<BancoDiario> abrir_leitura(const std::filesystem::path& arquivo);
  ~BancoDiario();
  BancoDiario(const BancoDiario&) = delete;
  BancoDiario& operator=(const BancoDiario&) = delete;

  // Newest first.
  std::vector<ResumoVoo> listar() const;
  std::optional<VooDiario> ler(long long id) const;

  // Writing. Every change below goes inside one transaction.
  void comecar();
  void confirmar();
  void desfazer() noexcept;
  // Flights left in progress by a program that ended are flights not sent.
  void encerrar_pendentes();
  // A new record, or for a resumed flight its record continued: readings and
  // events later than the tracker the resume file gave back are dropped, events
  // the logbook missed are taken from it.
  Gravacao iniciar_voo(const voo::InicioDiario& inicio);
  // The open block, replaced whole, and the record's reading count: its pieces
  // when they hold every reading, else packed whole.
  void gravar_bloco(const Gravacao& g);
  void gravar_evento(long long voo, long long n, long long leitura, const rastreio::Evento& e);
  void gravar_toque(long long voo, long long fpm);
  void gravar_relatorio(long long voo, const Json& relatorio, double agora);
  void gravar_resposta(long long voo, const Json& resposta);
  // A cancel never overrides a flight the site graded; a close only ends one in progress.
  void gravar_situacao(long long voo, const char* situacao);
  // The site's history shows the flight filed with `resposta` ("status",
  // "nota"): a record left in progress or not sent becomes sent with them.
  void corrigir_avaliado(const voo::ChaveDiario& chave, const Json& resposta);
  // The latest record of a flight.
  std::optional<long long> procurar(const voo::ChaveDiario& chave) const;

  const std::filesystem::path& arquivo() const { return arquivo_; }

 private:
  BancoDiario(sqlite3* db, std::filesystem::path arquivo);
  // Inside the caller's write transaction.
  void _migrar();
  long long _novo_voo(const voo::InicioDiario& inicio);

  sqlite3* db_;
  std::filesystem::path arquivo_;
};

}  // namespace darevuze::diario
