/*
 * Builds RSA keys and X.509 certificates in memory through OpenSSL. certificados_teste() makes the
 * CA first and then passes it as issuer to certificado(), which fills in the fields, adds
 * extensions through extensao() and signs. The server certificates share one key, separate from
 * the CA's. A failure to make a key, build an extension or sign throws std::runtime_error.
 */
#pragma once

// Certificates made in the test (OpenSSL): a test CA, a good server certificate
// from it, and three bad ones (self-signed, another host, expired), all for the
// name "localhost". Native builds only.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace darevuze::teste {

struct LiberaX509 {
  void operator()(X509* x) const { X509_free(x); }
};
struct LiberaChave {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// Move-only because of the unique_ptr; the key is shared since several certificates can hold the
// same one.
struct Certificado {
  std::unique_ptr<X509, LiberaX509> x509;
  std::shared_ptr<EVP_PKEY> chave;

  std::string pem() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> b(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(b.get(), x509.get());
    char* dados = nullptr;
    // `dados` points into the BIO's own buffer, which has no terminating zero, so the text is
    // copied by length before `b` frees it.
    const long n = BIO_get_mem_data(b.get(), &dados);
    return std::string(dados, static_cast<std::size_t>(n));
  }
};

inline std::shared_ptr<EVP_PKEY> chave_rsa() {
  EVP_PKEY* k = EVP_RSA_gen(2048);
  if (!k) throw std::runtime_error("no RSA key for the test certificate");
  return std::shared_ptr<EVP_PKEY>(k, LiberaChave{});
}

// The context gives OpenSSL the subject and issuer certificates that values such as "hash" and
// "keyid:always" are computed from. X509_add_ext stores a copy, so `e` is still freed here.
inline void extensao(X509* x, X509* emissor, int nid, const char* valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, emissor, x, nullptr, nullptr, 0);
  X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
  if (!e) throw std::runtime_error("bad extension in the test certificate");
  X509_add_ext(x, e, -1);
  X509_EXTENSION_free(e);
}

// `nomes`: the subjectAltName ("DNS:localhost"); valid from `de_s` to `ate_s`
// seconds from now; signed by `emissor`, or by itself when null.
inline Certificado certificado(const std::string& cn, const std::string& nomes, long de_s,
                               long ate_s, const Certificado* emissor, bool ca,
                               std::shared_ptr<EVP_PKEY> chave) {
  static long serie = 1;
  Certificado c;
  c.chave = std::move(chave);
  c.x509.reset(X509_new());
  X509* x = c.x509.get();
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(x, 2);
  // The first certificate gets serial 2, the next 3, so those from one issuer never share a number
  // within a run.
  ASN1_INTEGER_set(X509_get_serialNumber(x), ++serie);
  X509_gmtime_adj(X509_getm_notBefore(x), de_s);
  X509_gmtime_adj(X509_getm_notAfter(x), ate_s);
  X509_set_pubkey(x, c.chave.get());
  X509_NAME* nome = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // When self-signed, the issuer name is copied from `x` itself, so the subject has to be filled
  // in before this point.
  X509* assina = emissor ? emissor->x509.get() : x;
  X509_set_issuer_name(x, X509_get_subject_name(assina));
  // The hash is taken over the public key, which must already be set.
  extensao(x, assina, NID_subject_key_identifier, "hash");
  if (ca) {
    extensao(x, assina, NID_basic_constraints, "critical,CA:TRUE");
    extensao(x, assina, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    extensao(x, assina, NID_basic_constraints, "critical,CA:FALSE");
    extensao(x, assina, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    extensao(x, assina, NID_ext_key_usage, "serverAuth");
    extensao(x, assina, NID_subject_alt_name, nomes.c_str());
  }
  // Copies the issuer's subject key identifier; "always" makes a missing one an error, so the
  // issuer needs that extension first.
  if (emissor) extensao(x, assina, NID_authority_key_identifier, "keyid:always");
  EVP_PKEY* k = emissor ? emissor->chave.get() : c.chave.get();
  // Signing comes last because the signature covers all the fields and extensions above.
  if (!X509_sign(x, k, EVP_sha256())) throw std::runtime_error("test certificate not signed");
  return c;
}

struct CertificadosTeste {
  Certificado ca, bom, autoassinado, outro_host, vencido;
};

inline CertificadosTeste certificados_teste() {
  constexpr long DIA = 24 * 3600;
  auto chave_ca = chave_rsa();
  auto chave = chave_rsa();
  CertificadosTeste t;
  // Must be complete before `&t.ca` is used below. The empty name list is not read when `ca` is
  // true.
  t.ca = certificado("Darevuze CA de teste", "", -DIA, 30 * DIA, nullptr, true, chave_ca);
  t.bom = certificado("localhost", "DNS:localhost", -DIA, 30 * DIA, &t.ca, false, chave);
  t.autoassinado = certificado("localhost", "DNS:localhost", -DIA, 30 * DIA, nullptr, false, chave);
  t.outro_host =
      certificado("outro.exemplo", "DNS:outro.exemplo", -DIA, 30 * DIA, &t.ca, false, chave);
  // Valid from 30 days ago until one day ago, so only the dates differ in kind from `bom`.
  t.vencido = certificado("localhost", "DNS:localhost", -30 * DIA, -DIA, &t.ca, false, chave);
  return t;
}

}  // namespace darevuze::teste
