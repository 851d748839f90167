#pragma once

// A failing disk for tests, on the fault-injection seam of base/falha_disco.h:
// installed for the life of the object, for the whole process.
//
//   teste::DiscoFalho disco;
//   disco.falhar(OperacaoDisco::descarregar, EIO, 3);  // the 3rd fsync fails
//   disco.encher(300 * 1024);                          // room for 300 KB more
//   disco.so_leitura();                                // every write is refused
//   disco.recuperar();                                 // the disk is healthy again
//
// Only paths containing `filtro` (all when empty) are touched.

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/caminho.h"
#include "base/falha_disco.h"

namespace darevuze::teste {

class DiscoFalho {
 public:
  explicit DiscoFalho(std::string filtro = "") : filtro_(std::move(filtro)) {
    injetar_falhas_disco([this](OperacaoDisco op, const std::filesystem::path& p, std::size_t n) {
      return _decidir(op, p, n);
    });
  }
  ~DiscoFalho() { injetar_falhas_disco(nullptr); }
  DiscoFalho(const DiscoFalho&) = delete;
  DiscoFalho& operator=(const DiscoFalho&) = delete;

  // The `vez`-th operation `op` from now fails with `erro`; with `sempre`, every
  // one from it on.
  void falhar(OperacaoDisco op, int erro, int vez = 1, bool sempre = false) {
    std::lock_guard lk(m_);
    regras_.push_back({op, erro, contagem_[op] + vez, sempre});
  }
  // Writes beyond `bytes` more fail with ENOSPC, as do their syncs.
  void encher(std::size_t bytes) {
    std::lock_guard lk(m_);
    livre_ = static_cast<long long>(bytes);
  }
  // Creating, writing and replacing fail with EROFS.
  void so_leitura() {
    std::lock_guard lk(m_);
    so_leitura_ = true;
  }
  // Called (outside the lock) before each operation: a slow disk blocks here.
  void antes(std::function<void(OperacaoDisco, const std::filesystem::path&)> f) {
    std::lock_guard lk(m_);
    antes_ = std::move(f);
  }
  // Healthy again: rules, fullness and read-only gone; counts kept.
  void recuperar() {
    std::lock_guard lk(m_);
    regras_.clear();
    livre_ = -1;
    so_leitura_ = false;
  }
  int contagem(OperacaoDisco op) const {
    std::lock_guard lk(m_);
    const auto it = contagem_.find(op);
    return it == contagem_.end() ? 0 : it->second;
  }
  int falhas() const {
    std::lock_guard lk(m_);
    return falhas_;
  }

 private:
  struct Regra {
    OperacaoDisco op;
    int erro;
    int vez;
    bool sempre;
  };

  int _decidir(OperacaoDisco op, const std::filesystem::path& p, std::size_t n) {
    if (!filtro_.empty() && utf8(p).find(filtro_) == std::string::npos) return 0;
    std::function<void(OperacaoDisco, const std::filesystem::path&)> antes;
    {
      std::lock_guard lk(m_);
      antes = antes_;
    }
    if (antes) antes(op, p);
    std::lock_guard lk(m_);
    const int vez = ++contagem_[op];
    int erro = 0;
    for (const Regra& r : regras_)
      if (r.op == op && (vez == r.vez || (r.sempre && vez > r.vez))) erro = r.erro;
    const bool grava = op != OperacaoDisco::ler;
    if (!erro && so_leitura_ && grava) erro = EROFS;
    if (!erro && livre_ >= 0 && grava) {
      if (op == OperacaoDisco::escrever && static_cast<long long>(n) > livre_)
        erro = ENOSPC;
      else if (op == OperacaoDisco::escrever)
        livre_ -= static_cast<long long>(n);
      else if (op == OperacaoDisco::descarregar && livre_ == 0)
        erro = ENOSPC;
    }
    if (erro) ++falhas_;
    return erro;
  }

  const std::string filtro_;
  mutable std::mutex m_;
  std::vector<Regra> regras_;
  std::map<OperacaoDisco, int> contagem_;
  long long livre_ = -1;
  bool so_leitura_ = false;
  int falhas_ = 0;
  std::function<void(OperacaoDisco, const std::filesystem::path&)> antes_;
};

}  // namespace darevuze::teste
