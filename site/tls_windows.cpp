/*
 * Judges the server certificate of a curl connection that uses Schannel, returning nullopt when it
 * is accepted and a short Portuguese reason otherwise. conferir_servidor reads the certificate
 * from the live TLS session, so the handshake must be done and the handle still connected. It then
 * builds a chain, lets erro_da_cadeia judge the chain's status bits, and finally asks the Windows
 * SSL policy, which also matches the host name. A test root, when given, passes through
 * loja_de_teste and may end the chain in place of a system root. Windows handles sit in small
 * owning structs, so early returns release them too.
 */
#include "site/tls_windows.h"

#define SECURITY_WIN32
#include <windows.h>
// After windows.h, in this order.
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <memory>
#include <vector>

#include "site/curl_api.h"

namespace darevuze::site::http {

namespace {

std::wstring largo(const std::string& s) {
  // MultiByteToWideChar fails on a length of zero, so empty text is answered first. After that,
  // one call measures and a second fills; the explicit length means no terminator is counted in n.
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string motivo_windows(DWORD e) {
  switch (e) {
    case static_cast<DWORD>(CERT_E_EXPIRED):
      return "o certificado venceu ou ainda não vale";
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
      return "o certificado é de outro endereço";
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE):
      return "o certificado não vem de uma autoridade confiável";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
      return "o certificado não serve para um site";
    case static_cast<DWORD>(CRYPT_E_REVOKED):
      return "o certificado foi revogado";
    default: {
      // The text takes 26 characters and a terminator, well within the buffer; wsprintfA is not
      // told its size.
      char t[64];
      wsprintfA(t, "erro 0x%08lX do Windows", static_cast<unsigned long>(e));
      return t;
    }
  }
}

// Windows fills `p` through its address and the destructor releases it. A copy would release the
// same handle twice, so this holder and the two below must not be copied.
struct Certificado {
  PCCERT_CONTEXT p = nullptr;
  ~Certificado() {
    if (p) CertFreeCertificateContext(p);
  }
};
struct Cadeia {
  PCCERT_CHAIN_CONTEXT p = nullptr;
  ~Cadeia() {
    if (p) CertFreeCertificateChain(p);
  }
};
struct Loja {
  HCERTSTORE p = nullptr;
  ~Loja() {
    if (p) CertCloseStore(p, 0);
  }
};

// A store holding the test's root certificate, read from its PEM text.
std::optional<std::string> loja_de_teste(const std::string& pem, Loja& raiz, PCCERT_CONTEXT& ca) {
  DWORD n = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &n, nullptr, nullptr))
    return "a autoridade de teste não pôde ser lida";
  // The first call only stored the decoded size in n; the second writes the bytes.
  std::vector<BYTE> der(n);
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            der.data(), &n, nullptr, nullptr))
    return "a autoridade de teste não pôde ser lida";
  // A memory store leaves the system's stores untouched and lasts until `raiz` closes it. `ca`
  // receives a context of its own, which the caller has to free.
  raiz.p = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!raiz.p || !CertAddEncodedCertificateToStore(raiz.p, X509_ASN_ENCODING, der.data(), n,
                                                   CERT_STORE_ADD_ALWAYS, &ca))
    return "a autoridade de teste não pôde ser lida";
  return std::nullopt;
}

// The chain's own verdict: the SSL policy of some systems (wine's) lets a
// chain that ends nowhere pass.
std::optional<std::string> erro_da_cadeia(DWORD e) {
  // Revocation is Schannel's to check, where it can (curl's best effort).
  e &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (e == 0) return std::nullopt;
  // Several bits may be set at once and the first match names the reason: a certificate both
  // revoked and expired is reported as revoked.
  if (e & CERT_TRUST_IS_REVOKED) return motivo_windows(static_cast<DWORD>(CRYPT_E_REVOKED));
  if (e & CERT_TRUST_IS_NOT_TIME_VALID) return motivo_windows(static_cast<DWORD>(CERT_E_EXPIRED));
  if (e & CERT_TRUST_IS_NOT_VALID_FOR_USAGE)
    return motivo_windows(static_cast<DWORD>(CERT_E_WRONG_USAGE));
  // Every bit not named above ends here, a partial chain or a bad signature included, so an
  // unfamiliar error still refuses the server.
  return motivo_windows(static_cast<DWORD>(CERT_E_UNTRUSTEDROOT));
}

}  // namespace

std::optional<std::string> conferir_servidor(CURL* h, const std::string& host,
                                             const std::string& ca_teste_pem, bool tls) {
  curl_tlssessioninfo* info = nullptr;
  if (curl().easy_getinfo(h, CURLINFO_TLS_SSL_PTR, &info) != CURLE_OK || !info)
    return "o certificado do servidor não pôde ser lido";
  // No TLS session: plain http, to this machine only.
  if (!tls && !info->internals) return std::nullopt;
  // `internals` points to a CtxtHandle only under the Schannel backend; the cast below depends on
  // this test.
  if (info->backend != CURLSSLBACKEND_SCHANNEL || !info->internals)
    return "o certificado do servidor não pôde ser lido";
  if (host.empty()) return "endereço inválido";

  Certificado cert;
  if (QueryContextAttributesW(static_cast<CtxtHandle*>(info->internals),
                              SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert.p) != SEC_E_OK ||
      !cert.p)
    return "o servidor não mandou certificado";

  // The test's root joins the certificates the server sent: the chain may end
  // in it, and then it alone stands in for the store's roots.
  Loja raiz, extras;
  // Declared after the stores so that it is released before them: destruction runs in reverse,
  // with the chain first, then this context, the collection and the memory store.
  Certificado ca;
  HCERTSTORE procurar = cert.p->hCertStore;
  if (!ca_teste_pem.empty()) {
    if (auto f = loja_de_teste(ca_teste_pem, raiz, ca.p)) return f;
    // CertGetCertificateChain takes a single additional store, so a collection presents the test
    // root and the server's certificates as one. The server's store still belongs to `cert`.
    extras.p = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    if (!extras.p || !CertAddStoreToCollection(extras.p, raiz.p, 0, 0) ||
        !CertAddStoreToCollection(extras.p, cert.p->hCertStore, 0, 0))
      return "a autoridade de teste não pôde ser usada";
    procurar = extras.p;
  }

  // The chain must be good for server authentication; otherwise its status carries the usage bit
  // that erro_da_cadeia translates.
  LPSTR usos[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usos;
  Cadeia cadeia;
  // The intermediates the server sent travel in the certificate's own store.
  if (!CertGetCertificateChain(nullptr, cert.p, nullptr, procurar, &para, 0, nullptr, &cadeia.p) ||
      !cadeia.p || cadeia.p->cChain == 0 || cadeia.p->rgpChain[0]->cElement == 0)
    return motivo_windows(GetLastError());
  DWORD erros = cadeia.p->TrustStatus.dwErrorStatus;
  const CERT_SIMPLE_CHAIN* simples = cadeia.p->rgpChain[0];
  // Element 0 is the server's certificate and the last one is as far up as the chain got, so that
  // one is compared with the test root. Without a test root `ca.p` is null and the result is
  // false.
  const bool na_ca_de_teste =
      ca.p &&
      CertCompareCertificate(X509_ASN_ENCODING,
                             simples->rgpElement[simples->cElement - 1]->pCertContext->pCertInfo,
                             ca.p->pCertInfo);
  // Just the untrusted-root bit is dropped. An expired certificate under the test root keeps its
  // time bit and is still refused.
  if (na_ca_de_teste) erros &= ~static_cast<DWORD>(CERT_TRUST_IS_UNTRUSTED_ROOT);
  if (auto f = erro_da_cadeia(erros)) return f;

  // An IPv6 literal is named without its brackets.
  std::string nome = host;
  if (nome.size() > 2 && nome.front() == '[' && nome.back() == ']')
    nome = nome.substr(1, nome.size() - 2);
  // `ssl` keeps a bare pointer into this buffer, so the string must stay alive and unchanged until
  // the policy call returns.
  std::wstring wnome = largo(nome);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbStruct = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = wnome.data();
  CERT_CHAIN_POLICY_PARA politica{};
  politica.cbSize = sizeof politica;
  politica.pvExtraPolicyPara = &ssl;
  // The policy judges the root again by itself, so clearing the bit in `erros` would not be enough
  // for the test root.
  if (na_ca_de_teste) politica.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
  CERT_CHAIN_POLICY_STATUS estado{};
  estado.cbSize = sizeof estado;
  // A false return means the check could not run; the verdict of one that did run, such as a host
  // name mismatch, is in `estado.dwError`.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, cadeia.p, &politica, &estado))
    return motivo_windows(GetLastError());
  if (estado.dwError != 0) return motivo_windows(estado.dwError);
  return std::nullopt;
}

}  // namespace darevuze::site::http
