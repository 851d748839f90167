/*
 * Turns bytes into lower-case hex text for random keys, SHA-256 digests and password hashes, and
 * compares such texts. The Windows branch calls CNG and the other branch calls OpenSSL; both fill
 * a plain byte buffer that then goes through the same hex step, so a digest reads the same on
 * either platform. A failed CNG call, random draw or PBKDF2 run becomes a std::runtime_error
 * instead of an empty or partial result. No state is shared except the two CNG provider handles,
 * which are opened on first use and kept until the process ends.
 */
#include "tools/site-local/cripto.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#else
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#endif

#include <stdexcept>
#include <vector>

namespace darevuze::site_local {

namespace {

// High half of the byte first: 0xaf becomes "af". The bytes must be unsigned, since a negative
// char would index before the table. With n of 0 p is not read, so a null pointer is fine then.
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

#ifdef _WIN32

// Windows' own CNG (bcrypt.dll), so the Windows build needs no OpenSSL.
void exigir(NTSTATUS st, const char* msg) {
  if (!BCRYPT_SUCCESS(st)) throw std::runtime_error(msg);
}

// The SHA-256 providers, plain and HMAC, opened once (CNG handles may be
// shared between threads).
BCRYPT_ALG_HANDLE provedor_sha256(bool hmac) {
  auto abrir = [](ULONG flags) {
    BCRYPT_ALG_HANDLE h = nullptr;
    exigir(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, flags),
           "SHA-256 indisponível no sistema");
    return h;
  };
  // Function statics are initialised once even when threads race here, and if abrir throws, the
  // next call tries again. PBKDF2 needs the provider opened with the HMAC flag, while the plain
  // digest uses the other one.
  static const BCRYPT_ALG_HANDLE simples = abrir(0);
  static const BCRYPT_ALG_HANDLE com_hmac = abrir(BCRYPT_ALG_HANDLE_HMAC_FLAG);
  return hmac ? com_hmac : simples;
}

#endif

}  // namespace

std::string aleatorio_hex(std::size_t n) {
  std::vector<unsigned char> b(n);
#ifdef _WIN32
  // Zero bytes skip the source and give an empty string. The null algorithm handle goes together
  // with BCRYPT_USE_SYSTEM_PREFERRED_RNG.
  if (n > 0 && !BCRYPT_SUCCESS(BCryptGenRandom(nullptr, b.data(), static_cast<ULONG>(n),
                                               BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
    throw std::runtime_error("fonte aleatória do sistema indisponível");
#else
  // RAND_bytes draws from the operating system's source on every platform.
  if (n > 0 && RAND_bytes(b.data(), static_cast<int>(n)) != 1)
    throw std::runtime_error("fonte aleatória do sistema indisponível");
#endif
  return para_hex(b.data(), n);
}

std::string sha256_hex(std::string_view texto) {
  unsigned char d[32];
#ifdef _WIN32
  BCRYPT_HASH_HANDLE h = nullptr;
  exigir(BCryptCreateHash(provedor_sha256(false), &h, nullptr, 0, nullptr, 0, 0),
         "falha ao calcular o SHA-256");
  NTSTATUS st = BCryptHashData(h, reinterpret_cast<PUCHAR>(const_cast<char*>(texto.data())),
                               static_cast<ULONG>(texto.size()), 0);
  if (BCRYPT_SUCCESS(st)) st = BCryptFinishHash(h, d, sizeof d, 0);
  // The status is kept in st and tested after the handle is destroyed; throwing earlier would leak
  // the hash object.
  BCryptDestroyHash(h);
  exigir(st, "falha ao calcular o SHA-256");
#else
  SHA256(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), d);
#endif
  return para_hex(d, sizeof d);
}

// The salt goes in as its hex characters, not decoded to bytes, so 32 hex digits count as 32 salt
// bytes. Decoding it, or using another iteration count, gives a different hash, and stored ones
// would stop matching.
std::string hash_senha(std::string_view senha, std::string_view sal_hex, int iteracoes) {
  unsigned char d[32];
#ifdef _WIN32
  exigir(BCryptDeriveKeyPBKDF2(
             provedor_sha256(true), reinterpret_cast<PUCHAR>(const_cast<char*>(senha.data())),
             static_cast<ULONG>(senha.size()),
             reinterpret_cast<PUCHAR>(const_cast<char*>(sal_hex.data())),
             static_cast<ULONG>(sal_hex.size()), static_cast<ULONGLONG>(iteracoes), d, sizeof d, 0),
         "falha ao calcular o hash da senha");
#else
  if (PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()),
                        reinterpret_cast<const unsigned char*>(sal_hex.data()),
                        static_cast<int>(sal_hex.size()), iteracoes, EVP_sha256(), sizeof d,
                        d) != 1)
    throw std::runtime_error("falha ao calcular o hash da senha");
#endif
  return para_hex(d, sizeof d);
}

bool iguais_seguro(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
#ifdef _WIN32
  // No early exit: the time does not tell where the first difference lies.
  unsigned char dif = 0;
  // Equal bytes XOR to 0, and OR keeps a bit once it is set, so dif ends at 0 only if no position
  // differed. The comparison is case-sensitive, which suits the lower-case output of para_hex.
  for (std::size_t i = 0; i < a.size(); ++i) dif |= static_cast<unsigned char>(a[i] ^ b[i]);
  return dif == 0;
#else
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
#endif
}

std::string senha_aleatoria() {
  // Five bytes are 40 random bits.
  return "voar-" + aleatorio_hex(5);
}

}  // namespace darevuze::site_local
