#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <array>
#include <map>
#include <string_view>

class QButtonGroup;

namespace darevuze::ui {

class Botao;
class Link;

struct Pagina {
  const char* chave;
  const char* titulo;
  const char* glifo;
};

// The side menu's pages, in menu order.
inline constexpr std::array<Pagina, 8> PAGINAS{{
    {"inicio", "Início", "⌂"},
    {"reservar", "Reservar", "＋"},
    {"briefing", "Briefing", "☰"},
    {"voo", "Voo", "✈"},
    {"historico", "Meus voos", "◷"},
    {"diario", "Diário", "✎"},
    {"estat", "Estatísticas", "▥"},
    {"registro", "Registro", "≡"},
}};

// Glyphs the menu draws itself rather than as text: the full-width plus is in no
// Latin face, and the fallback face that has it maps a whole CJK font.
constexpr bool glifo_desenhado(std::string_view glifo) {
  return glifo == "＋";
}

// The dark column on the left: brand, one item per page, the mini panel button,
// the settings link and the version line. Its clicks go out as signals for the
// shell. Window thread only.
class MenuLateral : public QFrame {
  Q_OBJECT

 public:
  // `logo` is shown at half size when not null; `teste` marks the version line.
  MenuLateral(const QPixmap& logo, bool teste, QWidget* pai);

  // Restyles every item: the current page red and bold, the others plain.
  void marcar(const QString& atual);

  QAbstractButton* item(const QString& chave) const { return itens_.at(chave); }
  Botao* bt_mini() const { return bt_mini_; }
  QLabel* versao() const { return versao_; }

 signals:
  void escolhida(const QString& chave);
  void mini_pedido();
  void configuracoes_pedidas();

 private:
  std::map<QString, QAbstractButton*> itens_;
  QButtonGroup* grupo_ = nullptr;
  Botao* bt_mini_ = nullptr;
  QLabel* versao_ = nullptr;
};

}  // namespace darevuze::ui
