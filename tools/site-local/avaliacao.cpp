/*
 * Grades a flight by taking event and landing penalties from 100, with a note for each deduction
 * and for the landing.
 */
#include "tools/site-local/avaliacao.h"

#include <algorithm>

#include "tracker/rastreador.h"

namespace darevuze::site_local {

Avaliacao avaliar(const std::vector<EventoNota>& eventos, std::optional<long long> taxa_pouso_fpm) {
  Avaliacao a;
  long long soma = 0;
  for (const auto& e : eventos) {
    // Events without a positive penalty neither change the score nor leave a note.
    if (e.penalidade <= 0) continue;
    soma += e.penalidade;
    a.observacoes.push_back(e.texto + " (-" + std::to_string(e.penalidade) + ")");
  }
  if (!taxa_pouso_fpm) {
    a.observacoes.push_back("Pouso não registrado.");
  } else {
    const int pen = rastreio::penalidade_pouso(static_cast<double>(*taxa_pouso_fpm));
    soma += pen;
    const std::string fpm = std::to_string(*taxa_pouso_fpm);
    a.observacoes.push_back(pen > 0 ? "Pouso a -" + fpm + " fpm (-" + std::to_string(pen) + ")"
                                    : "Pouso a -" + fpm + " fpm, sem penalidade.");
  }
  // Event penalties of 10 and 5 plus 20 for the landing give 65, hence "pendente"; a sum above 100
  // gives 0.
  a.nota = static_cast<int>(std::max(0LL, 100 - soma));
  a.status = a.nota >= NOTA_APROVACAO ? "aprovado" : "pendente";
  if (a.status == "pendente")
    a.observacoes.push_back("Nota abaixo de 70: o voo fica em análise pela administração.");
  return a;
}

}  // namespace darevuze::site_local
