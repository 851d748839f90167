#pragma once

// The window's named colours. Tints used in one place only are written where used.
namespace darevuze::ui {

inline constexpr const char* VINHO = "#7A0E18";
inline constexpr const char* VERMELHO = "#C8102E";
inline constexpr const char* LARANJA = "#F47920";
inline constexpr const char* AMARELO = "#FFC20E";
inline constexpr const char* ESCURO = "#3A070C";
inline constexpr const char* ESCURO2 = "#55101A";
inline constexpr const char* FUNDO = "#F6F1EA";
inline constexpr const char* CARTAO = "#FFFFFF";
inline constexpr const char* BORDA = "#E8DED2";
inline constexpr const char* TEXTO = "#2E2724";
inline constexpr const char* SUAVE = "#7A6F69";
inline constexpr const char* VERDE = "#1C6B4B";

}  // namespace darevuze::ui
