/*
 * Finds trips between two airports by a depth-first search over flight legs, then sorts them. The
 * constructor groups the legs by flight, de sets the starting airport, and seguir extends the
 * trip, calling itself at each change of flight. All levels share trip_, visitados_ and trocas_,
 * so each must restore them before returning. Results hold indexes into the caller's list, which
 * must outlive the search.
 */
#include "tools/site-local/conexoes.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace darevuze::site_local {

namespace {

class Busca {
 public:
  Busca(const std::vector<PernaBusca>& p, std::string_view destino) : p_(p), destino_(destino) {
    // Sorting by leg number lets seguir walk a flight leg by leg from wherever the passenger
    // boards.
    for (std::size_t i = 0; i < p.size(); ++i) voos_[{p[i].numero, p[i].data_voo}].push_back(i);
    for (auto& [chave, idx] : voos_)
      std::sort(idx.begin(), idx.end(), [&](auto a, auto b) { return p_[a].perna < p_[b].perna; });
  }

  void de(std::string_view aeroporto) {
    visitados_ = {std::string(aeroporto)};
    seguir(aeroporto, nullptr);
  }

  std::vector<ViagemAchada> achadas;

 private:
  // Extends the current trip with every run of legs leaving `aeroporto`.
  void seguir(std::string_view aeroporto, const PernaBusca* anterior) {
    for (std::size_t i = 0; i < p_.size(); ++i) {
      const auto& l = p_[i];
      if (l.origem != aeroporto) continue;
      if (anterior) {
        // Staying aboard is not a connection; the inner loop already rides on through later legs.
        if (l.numero == anterior->numero && l.data_voo == anterior->data_voo) continue;
        // Seconds to minutes: 5400 gives 90. Both limits are allowed.
        double espera = (l.partida - anterior->chegada) / 60.0;
        if (espera < CONEXAO_MIN_MIN || espera > CONEXAO_MAX_MIN) continue;
      }
      const auto& voo = voos_.at({l.numero, l.data_voo});
      auto pos = std::find(voo.begin(), voo.end(), i);
      const std::size_t tamanho_antes = trip_.size();
      const std::size_t visitados_antes = visitados_.size();
      for (auto it = pos; it != voo.end(); ++it) {
        const auto& perna = p_[*it];
        // A gap in the leg numbers means the run is broken.
        if (it != pos &&
            (perna.perna != p_[*(it - 1)].perna + 1 || perna.origem != p_[*(it - 1)].destino))
          break;
        if (std::find(visitados_.begin(), visitados_.end(), perna.destino) != visitados_.end())
          break;
        trip_.push_back(*it);
        if (perna.destino == destino_) {
          achadas.push_back({trip_, trocas_});
          break;
        }
        visitados_.push_back(perna.destino);
        // After trying changes here, the loop continues with the flight's next leg.
        if (trocas_ < MAX_TROCAS) {
          ++trocas_;
          seguir(perna.destino, &perna);
          --trocas_;
        }
      }
      // Drops every leg this run added, not just the last.
      trip_.resize(tamanho_antes);
      visitados_.resize(visitados_antes);
    }
  }

  const std::vector<PernaBusca>& p_;
  std::string destino_;
  std::map<std::pair<std::string, std::string>, std::vector<std::size_t>> voos_;
  std::vector<std::size_t> trip_;
  std::vector<std::string> visitados_;
  int trocas_ = 0;
};

}  // namespace

std::vector<ViagemAchada> buscar_viagens(const std::vector<PernaBusca>& pernas,
                                         std::string_view origem, std::string_view destino) {
  if (origem == destino) return {};
  Busca b(pernas, destino);
  b.de(origem);
  // Earliest departure first, then shortest total time, then fewest connections.
  auto chave = [&](const ViagemAchada& v) {
    double ini = pernas[v.pernas.front()].partida;
    double fim = pernas[v.pernas.back()].chegada;
    return std::make_tuple(ini, fim - ini, v.conexoes);
  };
  std::stable_sort(b.achadas.begin(), b.achadas.end(),
                   [&](const auto& a, const auto& c) { return chave(a) < chave(c); });
  return b.achadas;
}

}  // namespace darevuze::site_local
