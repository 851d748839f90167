#include "site/chaveiro.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <string>
#include <utility>

namespace darevuze::site {

namespace {

// One generic credential of the signed-in Windows user, kept across sessions
// by the Credential Manager ("Credenciais do Windows").
constexpr wchar_t ALVO[] = L"Darevuze/chave";
constexpr wchar_t USUARIO[] = L"Darevuze";

Chaveiro::Estado estado_do_erro() {
  return GetLastError() == ERROR_NOT_FOUND ? Chaveiro::Estado::ausente : Chaveiro::Estado::falha;
}

// The Windows Credential Manager answers at once, so every call answers before
// it returns.
class ChaveiroWindows final : public Chaveiro {
 public:
  void ler(Pronto pronto) override {
    Resposta r;
    PCREDENTIALW c = nullptr;
    if (CredReadW(ALVO, CRED_TYPE_GENERIC, 0, &c)) {
      r.estado = Estado::ok;
      r.valor.assign(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize);
      SecureZeroMemory(c->CredentialBlob, c->CredentialBlobSize);
      CredFree(c);
    } else {
      r.estado = estado_do_erro();
    }
    pronto(std::move(r));
  }

  void gravar(std::string valor, Pronto pronto) override {
    Resposta r;
    if (valor.size() <= CRED_MAX_CREDENTIAL_BLOB_SIZE) {
      CREDENTIALW c{};
      c.Type = CRED_TYPE_GENERIC;
      c.TargetName = const_cast<wchar_t*>(ALVO);
      c.UserName = const_cast<wchar_t*>(USUARIO);
      c.CredentialBlobSize = static_cast<DWORD>(valor.size());
      c.CredentialBlob = reinterpret_cast<BYTE*>(valor.data());
      c.Persist = CRED_PERSIST_LOCAL_MACHINE;
      r.estado = CredWriteW(&c, 0) ? Estado::ok : Estado::falha;
    }
    SecureZeroMemory(valor.data(), valor.size());
    pronto(std::move(r));
  }

  void apagar(Pronto pronto) override {
    Resposta r;
    r.estado = CredDeleteW(ALVO, CRED_TYPE_GENERIC, 0) ? Estado::ok : estado_do_erro();
    pronto(std::move(r));
  }
};

}  // namespace

std::shared_ptr<Chaveiro> chaveiro_sistema() {
  return std::make_shared<ChaveiroWindows>();
}

}  // namespace darevuze::site
