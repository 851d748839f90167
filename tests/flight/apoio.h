#pragma once

// Shared pieces of the flight worker's tests: a local airline site, a scripted
// source, a scratch folder and helpers to read the worker's messages.

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "base/relogio.h"
#include "flight/fila.h"
#include "site/site.h"
#include "sources/fontes.h"
#include "tests/comum/pasta_temporaria.h"
#include "tracker/amostra.h"

namespace httplib {
class Server;
}
namespace darevuze::teste {
class ServidorLoopback;
}

namespace darevuze::voo::teste {

// The airline site on 127.0.0.1: records every position upload and answers
// 500 with an "erro" message while `falhar` says so.
class SiteLocal {
 public:
  struct Pedido {
    std::string caminho;
    std::string corpo_bruto;
    Json corpo;
    double quando = 0;  // clock time when the request arrived
  };

  // `relogio` stamps each request; the system clock when null.
  explicit SiteLocal(const Relogio* relogio = nullptr);
  ~SiteLocal();
  SiteLocal(const SiteLocal&) = delete;
  SiteLocal& operator=(const SiteLocal&) = delete;

  std::string url() const;
  site::Site cliente() const;
  std::vector<Pedido> pedidos() const;
  // Decides, per request (0-based count of requests so far), whether it fails.
  void definir_falha(std::function<bool(size_t)> falhar);
  // Runs on the server's thread inside each request, before the answer.
  void definir_ao_receber(std::function<void()> f);

  static constexpr const char* MENSAGEM_FALHA = "site em manutenção";

 private:
  std::unique_ptr<httplib::Server> svr_;
  std::unique_ptr<darevuze::teste::ServidorLoopback> rede_;  // stopped before svr_ goes
  const Relogio* relogio_;
  mutable std::mutex m_;
  std::vector<Pedido> pedidos_;
  std::function<bool(size_t)> falhar_;
  std::function<void()> ao_receber_;
};

// One step of a scripted source: a complete sample, an incomplete reading or a
// failed read.
struct Passo {
  enum class Tipo { amostra, vazia, falha };
  Tipo tipo = Tipo::amostra;
  rastreio::Amostra a;
  std::string erro;
};

// A parked aircraft at the gate, with fuel; `marca` goes into the latitude so
// that each scripted sample can be told apart.
rastreio::Amostra parado(double marca = 0);
Passo S(rastreio::Amostra a = parado());
Passo V();
Passo F(std::string erro);
// n copies of a step.
std::vector<Passo> vezes(int n, const Passo& p);
std::vector<Passo> operator+(std::vector<Passo> a, const std::vector<Passo>& b);

// Plays a script; records every call in order.
class FonteRoteiro final : public fontes::Fonte {
 public:
  explicit FonteRoteiro(std::vector<Passo> leituras, std::deque<bool> conexoes = {});
  void conectar() override;
  std::optional<rastreio::Amostra> ler() override;
  void desconectar() noexcept override;
  std::string nome_sim() const override { return "MSFS"; }

  bool acabou() const { return leituras_.empty(); }
  int contar(const std::string& chamada) const;

  std::vector<std::string> chamadas;  // "conectar", "ler", "desconectar"

 private:
  std::deque<Passo> leituras_;
  std::deque<bool> conexoes_;  // false: that connect fails; empty: connects
};

using darevuze::teste::PastaTemporaria;

std::vector<Mensagem> drenar(FilaMensagens& fila);
std::vector<std::string> logs(const std::vector<Mensagem>& ms);
int contar(const std::vector<Mensagem>& ms, const std::string& tipo, const Json& carga);
int contar_tipo(const std::vector<Mensagem>& ms, const std::string& tipo);
std::string ler_arquivo(const std::filesystem::path& p);
Json info_exemplo();

}  // namespace darevuze::voo::teste
