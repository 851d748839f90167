#include "tools/site-local/cripto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

namespace darevuze::site_local {

namespace {

std::string para_hex(const unsigned char* p, std::size_t n) {
  static constexpr char DIGITOS[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(DIGITOS[p[i] >> 4]);
    s.push_back(DIGITOS[p[i] & 0x0f]);
  }
  return s;
}

}  // namespace

std::string aleatorio_hex(std::size_t n) {
  std::vector<unsigned char> b(n);
  // RAND_bytes draws from the operating system's source on every platform.
  if (n > 0 && RAND_bytes(b.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("fonte aleatória do sistema indisponível");
  return para_hex(b.data(), n);
}

std::string sha256_hex(std::string_view texto) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d);
  return para_hex(d, sizeof d);
}

std::string hash_senha(std::string_view senha, std::string_view sal_hex, int iteracoes) {
  unsigned char d[32];
  if (PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()),
                        reinterpret_cast<const unsigned char*>(sal_hex.data()),
                        static_cast<int>(sal_hex.size()), iteracoes, EVP_sha256(), sizeof d,
                        d) != 1)
    throw std::runtime_error("falha ao calcular o hash da senha");
  return para_hex(d, sizeof d);
}

bool iguais_seguro(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string senha_aleatoria() { return "voar-" + aleatorio_hex(5); }

}  // namespace darevuze::site_local
