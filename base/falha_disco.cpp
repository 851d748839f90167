/*
 * Puts errno codes into words for the pilot and keeps the one injector that can make disk
 * operations fail. Installing one swaps a shared pointer under a mutex and then sets an atomic
 * flag; each operation asks the flag first and takes the mutex only when it is set.
 */
#include "base/falha_disco.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <system_error>

namespace darevuze {

std::string motivo_disco(int codigo) {
  const std::string sistema = std::generic_category().message(codigo);
  const char* nosso = nullptr;
  switch (codigo) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      nosso = "disco cheio";
      break;
    case EROFS:
      nosso = "pasta só de leitura";
      break;
    case EACCES:
    case EPERM:
      nosso = "sem permissão";
      break;
    case EIO:
      nosso = "erro de leitura/gravação do disco";
      break;
    case ENOENT:
      nosso = "arquivo ou pasta inexistente";
      break;
    default:
      return sistema;
  }
  return std::string(nosso) + " (" + sistema + ")";
}

namespace {

std::atomic<bool> ativo{false};
std::mutex trava;
std::shared_ptr<const InjetorDisco> atual;

}  // namespace

void injetar_falhas_disco(InjetorDisco injetor) {
  std::lock_guard lk(trava);
  // An empty function is stored as null, which turns the flag off.
  atual = injetor ? std::make_shared<const InjetorDisco>(std::move(injetor)) : nullptr;
  ativo = atual != nullptr;
}

bool falhas_injetadas() {
  return ativo.load(std::memory_order_acquire);
}

int falha_injetada(OperacaoDisco op, const std::filesystem::path& arquivo, std::size_t bytes) {
  if (!ativo.load(std::memory_order_acquire)) return 0;
  // This copy keeps the injector alive during the call, even if another thread replaces it
  // meanwhile.
  std::shared_ptr<const InjetorDisco> f;
  {
    std::lock_guard lk(trava);
    f = atual;
  }
  // Outside the lock: an injector may block like a slow disk.
  return f ? (*f)(op, arquivo, bytes) : 0;
}

}  // namespace darevuze
