#pragma once

#include <QWidget>
#include <optional>

#include "site/mensagens.h"
#include "ui/tarefa.h"

namespace darevuze::ui {

class Dialogos;

inline constexpr const char* SIMBRIEF_ABERTO =
    "SimBrief aberto no navegador. Gere o plano ANTES de abrir o simulador; depois clique em "
    "Atualizar aqui.";

// Opens the SimBrief dispatch page for `r` in the default browser and logs it.
// Without a reservation it says "Escolha uma reserva."; a reservation the link
// cannot be built from (departure time out of pattern, no aircraft type) is
// logged and shown as an error, and nothing opens. The boxes belong to `janela`.
// Window thread only.
void abrir_simbrief(QWidget* janela, Dialogos& dialogos, const Registrar& log,
                    const std::optional<site::Reserva>& r);

}  // namespace darevuze::ui
