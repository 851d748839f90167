#pragma once

// The window's named colours. Tints used in one place only are written where used.
namespace darevuze::ui {

inline constexpr const char* VINHO = "#7A0E18";
inline constexpr const char* VERMELHO = "#C8102E";
// Darkened from "#F47920" so that its large figures (the predicted score) reach 3:1 on white.
inline constexpr const char* LARANJA = "#E9741F";
inline constexpr const char* AMARELO = "#FFC20E";
inline constexpr const char* ESCURO = "#3A070C";
inline constexpr const char* ESCURO2 = "#55101A";
inline constexpr const char* FUNDO = "#F6F1EA";
inline constexpr const char* CARTAO = "#FFFFFF";
inline constexpr const char* BORDA = "#E8DED2";
inline constexpr const char* TEXTO = "#2E2724";
// Darkened from "#7A6F69": 4.5:1 also on the table headings and the status bar.
inline constexpr const char* SUAVE = "#6E645F";
inline constexpr const char* VERDE = "#1C6B4B";

// Text tints used in more than one place, each darkened (lightened on the dark
// menu) the least that reaches 4.5:1 on its backgrounds.
// Rows that cannot be acted on and the sentence of an empty list (was "#A39890").
inline constexpr const char* TEXTO_FECHADO = "#79716B";
// Amber: rows under review, the simulator-waiting line, the briefing notice (was "#A86400").
inline constexpr const char* COR_AMBAR = "#965900";
// The side menu's version line on ESCURO (was "#8F6F68").
inline constexpr const char* TEXTO_VERSAO_MENU = "#997C76";
// The landing class "Firme" written in its orange on white: the tracker's
// "#F47920" is 2.76:1.
inline constexpr const char* LARANJA_TEXTO = "#B95C18";
// A chart's sentence when it has nothing to draw (was "#9a8f8a").
inline constexpr const char* TEXTO_GRAFICO_VAZIO = "#7D7470";

// A text colour on a background as the window shows them, for the contrast
// check: large text (18 pt, or 14 pt bold, and up) and a disabled button's
// text need 3:1, all other text 4.5:1.
struct ParContraste {
  const char* onde;
  const char* texto;
  const char* fundo;
  bool basta_3 = false;
};

}  // namespace darevuze::ui
