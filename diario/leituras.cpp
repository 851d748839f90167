/*
 * Packs tracker readings into compressed byte strings and restores them with their exact bits. A
 * block is a six-byte header, the number columns split into byte planes, a flag column and a phase
 * column; packing and unpacking both rely on this layout, so they must change together. An open
 * block is a run of separately packed pieces behind a mark, and unpacking picks the form from the
 * first two bytes. No state is kept between calls, and data whose sizes or marks do not fit throws
 * ErroDiario.
 */
#include "diario/leituras.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "tracker/rastreador.h"

namespace darevuze::diario {

namespace {

constexpr char MARCA = 'L';
constexpr char VERSAO = 1;
constexpr std::size_t CABECALHO = 6;  // mark, version, count (4 bytes)
// An open block's pieces: this mark, then each piece's length (4 bytes, least
// significant first) and the piece, a block of its own. A whole block starts
// with qCompress's length, most significant byte first: never this mark.
constexpr char MARCA_PECAS[] = {'L', 'p'};

// Bits of the flag column.
enum : std::uint8_t {
  NO_CHAO = 1,
  MOTORES = 2,
  FREIO = 4,
  LUZ = 8,
  SLEW = 16,
  PUSHBACK = 32,
  TEM_COMB = 64,
  TEM_TOQUE = 128,
};

// The number columns, in stored order. An absent fuel or touchdown reading
// repeats the value before it, so that it costs nothing after the XOR.
constexpr std::size_t COLUNAS = 13;

// `antes` is the previous row as stored, not as read, so a gap of several rows keeps carrying the
// last known value, and 0 if there was none. Indexes 10 and 11 must match the places of fuel and
// touchdown in this list.
std::array<double, COLUNAS> numeros(const Leitura& l, const std::array<double, COLUNAS>& antes) {
  const auto& a = l.a;
  return {l.agora,
          l.dt,
          a.lat,
          a.lon,
          a.alt_ft,
          a.agl_ft,
          a.ias_kt,
          a.gs_kt,
          a.proa,
          a.vs_fpm,
          a.combustivel_kg.value_or(antes[10]),
          a.toque_fpm.value_or(antes[11]),
          a.taxa_sim};
}

// The two TEM_ bits keep an absent value apart from a real one: 0 kg of fuel sets TEM_COMB, no
// fuel reading leaves it clear.
std::uint8_t bandeiras(const rastreio::Amostra& a) {
  return static_cast<std::uint8_t>(
      (a.no_chao ? NO_CHAO : 0) | (a.motores ? MOTORES : 0) | (a.freio_estac ? FREIO : 0) |
      (a.luz_pouso ? LUZ : 0) | (a.slew ? SLEW : 0) | (a.pushback ? PUSHBACK : 0) |
      (a.combustivel_kg ? TEM_COMB : 0) | (a.toque_fpm ? TEM_TOQUE : 0));
}

}  // namespace

// The index goes into stored blocks, so reordering rastreio::FASES would change the phases read
// back from blocks already written.
std::uint8_t indice_fase(std::string_view nome) {
  const auto it = std::find(rastreio::FASES.begin(), rastreio::FASES.end(), nome);
  return it == rastreio::FASES.end() ? FASE_DESCONHECIDA
                                     : static_cast<std::uint8_t>(it - rastreio::FASES.begin());
}

std::string_view nome_fase(std::uint8_t indice) {
  return indice < rastreio::FASES.size() ? rastreio::FASES[indice] : std::string_view();
}

// From t = 100, a dt of 7.5 gives 105 and a dt of -1 gives 100.
double passo_rastreador(double t, double dt) {
  return t + std::clamp(dt, 0.0, 5.0);
}

// Each reading takes 13 * 8 + 2 = 106 bytes before compression, so 600 readings make 63606 bytes
// with the header. An empty span gives a header alone, which unpacks to no readings.
std::string empacotar(std::span<const Leitura> v) {
  const std::size_t n = v.size();
  QByteArray bruto(static_cast<qsizetype>(CABECALHO + COLUNAS * 8 * n + 2 * n), '\0');
  auto* p = reinterpret_cast<unsigned char*>(bruto.data());
  p[0] = MARCA;
  p[1] = VERSAO;
  for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<unsigned char>(n >> (8 * i));

  unsigned char* col = p + CABECALHO;
  // Starting from zeros stores the first row as its plain bits, so a block decodes without the one
  // before it.
  std::array<double, COLUNAS> antes{};
  std::array<std::uint64_t, COLUNAS> bits_antes{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto atual = numeros(v[i], antes);
    for (std::size_t c = 0; c < COLUNAS; ++c) {
      const auto bits = std::bit_cast<std::uint64_t>(atual[c]);
      // A value equal to the one above it gives zero, one zero byte in each of its eight planes.
      const std::uint64_t x = bits ^ bits_antes[c];
      bits_antes[c] = bits;
      // Plane b holds byte b (most significant first) of every row.
      for (std::size_t b = 0; b < 8; ++b)
        col[(c * 8 + b) * n + i] = static_cast<unsigned char>(x >> (8 * (7 - b)));
    }
    antes = atual;
    col[COLUNAS * 8 * n + i] = bandeiras(v[i].a);
    col[COLUNAS * 8 * n + n + i] = v[i].fase;
  }
  const QByteArray z = qCompress(bruto, 6);
  return std::string(z.constData(), static_cast<std::size_t>(z.size()));
}

// No readings leave `pecas` untouched, so the mark is never written without a piece after it,
// which desempacotar would reject. A piece of 300 bytes gets the length bytes 2C 01 00 00.
void acrescentar_peca(std::string& pecas, std::span<const Leitura> novas) {
  if (novas.empty()) return;
  if (pecas.empty()) pecas.assign(MARCA_PECAS, sizeof MARCA_PECAS);
  const std::string peca = empacotar(novas);
  for (int i = 0; i < 4; ++i) pecas.push_back(static_cast<char>(peca.size() >> (8 * i)));
  pecas += peca;
}

// A whole block would need an uncompressed size of about 1.28 GB for its length to begin with
// these two bytes.
bool em_pecas(std::string_view dados) {
  return dados.starts_with(std::string_view(MARCA_PECAS, sizeof MARCA_PECAS));
}

namespace {

std::vector<Leitura> desempacotar_bloco(std::string_view dados) {
  const QByteArray bruto = qUncompress(reinterpret_cast<const uchar*>(dados.data()),
                                       static_cast<qsizetype>(dados.size()));
  const auto* p = reinterpret_cast<const unsigned char*>(bruto.constData());
  const auto tam = static_cast<std::size_t>(bruto.size());
  // qUncompress returns an empty array for data it cannot expand, so the size test catches that
  // too and must come before p[0] is read.
  if (tam < CABECALHO || p[0] != MARCA || p[1] != VERSAO)
    throw ErroDiario("bloco de leituras danificado");
  std::size_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<std::size_t>(p[2 + i]) << (8 * i);
  // The exact match keeps every column index below inside the buffer and comes before memory is
  // taken for n readings: n = 2 needs 6 + 212 = 218 bytes.
  if (tam != CABECALHO + COLUNAS * 8 * n + 2 * n) throw ErroDiario("bloco de leituras danificado");

  const unsigned char* col = p + CABECALHO;
  std::vector<Leitura> v(n);
  std::array<std::uint64_t, COLUNAS> bits{};
  for (std::size_t i = 0; i < n; ++i) {
    std::array<double, COLUNAS> x{};
    for (std::size_t c = 0; c < COLUNAS; ++c) {
      std::uint64_t d = 0;
      for (std::size_t b = 0; b < 8; ++b) d = (d << 8) | col[(c * 8 + b) * n + i];
      // `bits` holds the previous row's value, and XOR with the stored difference yields this
      // row's. It must live across rows.
      bits[c] ^= d;
      x[c] = std::bit_cast<double>(bits[c]);
    }
    const std::uint8_t f = col[COLUNAS * 8 * n + i];
    Leitura& l = v[i];
    l.agora = x[0];
    l.dt = x[1];
    l.a.lat = x[2];
    l.a.lon = x[3];
    l.a.alt_ft = x[4];
    l.a.agl_ft = x[5];
    l.a.ias_kt = x[6];
    l.a.gs_kt = x[7];
    l.a.proa = x[8];
    l.a.vs_fpm = x[9];
    // Without its flag the column holds only a carried value, so the optional stays empty.
    if (f & TEM_COMB) l.a.combustivel_kg = x[10];
    if (f & TEM_TOQUE) l.a.toque_fpm = x[11];
    l.a.taxa_sim = x[12];
    l.a.no_chao = f & NO_CHAO;
    l.a.motores = f & MOTORES;
    l.a.freio_estac = f & FREIO;
    l.a.luz_pouso = f & LUZ;
    l.a.slew = f & SLEW;
    l.a.pushback = f & PUSHBACK;
    l.fase = col[COLUNAS * 8 * n + n + i];
  }
  return v;
}

}  // namespace

std::vector<Leitura> desempacotar(std::string_view dados) {
  if (!em_pecas(dados)) return desempacotar_bloco(dados);
  std::vector<Leitura> v;
  dados.remove_prefix(sizeof MARCA_PECAS);
  if (dados.empty()) throw ErroDiario("bloco de leituras danificado");
  while (!dados.empty()) {
    if (dados.size() < 4) throw ErroDiario("bloco de leituras danificado");
    std::size_t tam = 0;
    for (int i = 0; i < 4; ++i)
      tam |= static_cast<std::size_t>(static_cast<unsigned char>(dados[i])) << (8 * i);
    dados.remove_prefix(4);
    // Checked before the cut, because substr would silently shorten the piece and remove_prefix
    // must not go past the end.
    if (tam > dados.size()) throw ErroDiario("bloco de leituras danificado");
    const auto peca = desempacotar_bloco(dados.substr(0, tam));
    v.insert(v.end(), peca.begin(), peca.end());
    dados.remove_prefix(tam);
  }
  return v;
}

}  // namespace darevuze::diario
