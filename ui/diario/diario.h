#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "flight/diario_voo.h"
#include "ui/diario/banco_diario.h"

namespace darevuze::diario {

// Readings per block: ten minutes of flight.
inline constexpr std::size_t LEITURAS_POR_BLOCO = 600;
// The longest a step waits for its transaction, in flight time and in real time.
inline constexpr double PERIODO_S = 30;

// The pilot's logbook: takes what the flight hands over and writes it on a
// thread of its own, one transaction at least every PERIODO_S seconds and at
// once for a flight's start, report, answer, cancel or close. A logbook that
// cannot be written is logged once and then ignored: the flight never waits
// for it and never sees its failures.
class Diario final : public voo::DiarioVoo {
 public:
  // `log` gets each line for the pilot's log, on the writer thread.
  explicit Diario(std::filesystem::path arquivo, std::function<void(const std::string&)> log = {});
  // Writes what is pending and ends the writer.
  ~Diario() override;
  Diario(const Diario&) = delete;
  Diario& operator=(const Diario&) = delete;

  void comecou(voo::InicioDiario inicio) override;
  void passo(const voo::ChaveDiario& chave, voo::PassoDiario passo) override;
  void relatorio(const voo::ChaveDiario& chave, Json relatorio, double agora) override;
  void resposta(const voo::ChaveDiario& chave, Json resposta) override;
  void cancelado(const voo::ChaveDiario& chave) override;
  void nao_enviado(const voo::ChaveDiario& chave) override;

  // Waits until everything handed over so far is committed (or given up).
  // Any thread.
  void sincronizar();
  // Replaces the log line receiver; an empty one silences it. Any thread.
  void definir_log(std::function<void(const std::string&)> log);
  // False once the logbook could not be written. Any thread.
  bool gravando() const;
  const std::filesystem::path& arquivo() const { return arquivo_; }

 private:
  struct Passo {
    voo::ChaveDiario chave;
    voo::PassoDiario p;
  };
  struct Relatorio {
    voo::ChaveDiario chave;
    Json relatorio;
    double agora;
  };
  struct Resposta {
    voo::ChaveDiario chave;
    Json resposta;
  };
  struct Situacao {
    voo::ChaveDiario chave;
    const char* situacao;
  };
  using Item = std::variant<voo::InicioDiario, Passo, Relatorio, Resposta, Situacao>;

  void _por(Item item, bool urgente);
  void _escrever();
  void _gravar(std::vector<Item>& itens);
  void _aplicar(Item& item);
  Gravacao* _gravacao(const voo::ChaveDiario& chave);
  std::optional<long long> _id(const voo::ChaveDiario& chave) const;
  void _log(const std::string& linha);

  const std::filesystem::path arquivo_;

  mutable std::mutex m_;  // guards everything down to the writer's own state
  std::condition_variable cv_;
  std::condition_variable cv_feito_;
  std::vector<Item> fila_;
  bool urgente_ = false;
  bool parar_ = false;
  bool desligado_ = false;
  double ult_urgente_ = -1e300;  // flight time of the step that last asked for a commit
  unsigned long long recebidos_ = 0;
  unsigned long long gravados_ = 0;
  std::function<void(const std::string&)> log_;
  std::mutex m_log_;

  // The writer thread's own.
  std::unique_ptr<BancoDiario> banco_;
  std::map<voo::ChaveDiario, Gravacao> gravacoes_;
  std::map<voo::ChaveDiario, voo::InicioDiario> inicios_;
  std::thread escritor_;
};

}  // namespace darevuze::diario
