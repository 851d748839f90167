// Turns the land of Natural Earth, as the npm package world-atlas ships it
// (TopoJSON), into the logbook map's compact asset: every ring of land as
// zigzag-varint steps on the TopoJSON's own integer grid, compressed with zlib.
// Run by hand; its output is committed (see assets/LEIA-ME-mapa.md).
//
// usage: darevuze-gerar-mapa land-50m.json mapa-terra.bin

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"

namespace {

void varint(QByteArray& b, std::uint64_t v) {
  while (v >= 0x80) {
    b.append(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  b.append(static_cast<char>(v));
}

void zigzag(QByteArray& b, long long v) {
  varint(b, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void real(QByteArray& b, double x) {
  b.append(reinterpret_cast<const char*>(&x), sizeof x);  // little-endian hosts only
}

using Ponto = std::pair<long long, long long>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: %s land-50m.json mapa-terra.bin\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream s;
  s << in.rdbuf();
  const auto topo = darevuze::Json::parse(s.str());

  // Arcs are delta-encoded on the quantised grid.
  std::vector<std::vector<Ponto>> arcos;
  for (const auto& arco : topo["arcs"]) {
    std::vector<Ponto> v;
    long long x = 0, y = 0;
    for (const auto& p : arco) {
      x += p[0].get<long long>();
      y += p[1].get<long long>();
      v.emplace_back(x, y);
    }
    arcos.push_back(std::move(v));
  }
  std::vector<std::vector<Ponto>> aneis;
  for (const auto& geo : topo["objects"]["land"]["geometries"]) {
    const auto& polis =
        geo["type"] == "Polygon" ? darevuze::Json::array({geo["arcs"]}) : geo["arcs"];
    for (const auto& poli : polis)
      for (const auto& anel : poli) {
        std::vector<Ponto> v;
        for (const auto& i : anel) {
          const long long k = i.get<long long>();
          std::vector<Ponto> a = arcos[static_cast<std::size_t>(k >= 0 ? k : ~k)];
          if (k < 0) std::reverse(a.begin(), a.end());
          // Consecutive arcs share their joining point.
          v.insert(v.end(), a.begin() + (v.empty() ? 0 : 1), a.end());
        }
        if (v.size() >= 3) aneis.push_back(std::move(v));
      }
  }

  QByteArray corpo;
  const auto& t = topo["transform"];
  real(corpo, t["scale"][0].get<double>());
  real(corpo, t["scale"][1].get<double>());
  real(corpo, t["translate"][0].get<double>());
  real(corpo, t["translate"][1].get<double>());
  varint(corpo, aneis.size());
  std::size_t pontos = 0;
  for (const auto& anel : aneis) {
    varint(corpo, anel.size());
    Ponto antes{0, 0};
    for (const auto& p : anel) {
      zigzag(corpo, p.first - antes.first);
      zigzag(corpo, p.second - antes.second);
      antes = p;
    }
    pontos += anel.size();
  }
  QByteArray saida("DZMAPA1\n");
  saida += qCompress(corpo, 9);
  QFile f(argv[2]);
  if (!f.open(QIODevice::WriteOnly) || f.write(saida) != saida.size()) {
    std::fprintf(stderr, "não consegui gravar %s\n", argv[2]);
    return 1;
  }
  std::printf("%zu anéis, %zu pontos, %lld bytes\n", aneis.size(), pontos,
              static_cast<long long>(saida.size()));
  return 0;
}
