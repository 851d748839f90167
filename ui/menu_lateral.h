#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <map>

namespace darevuze::ui {

class App;
class Botao;

// The dark column on the left: brand, one item per page, the mini panel button,
// the settings link and the version line. Window thread only.
class MenuLateral : public QFrame {
 public:
  explicit MenuLateral(App& app);

  // Restyles every item: the current page red and bold, the others plain.
  void marcar(const QString& atual);

  QLabel* item(const QString& chave) const { return itens_.at(chave); }
  Botao* bt_mini() const { return bt_mini_; }
  QLabel* versao() const { return versao_; }

 private:
  std::map<QString, QLabel*> itens_;
  Botao* bt_mini_ = nullptr;
  QLabel* versao_ = nullptr;
};

}  // namespace darevuze::ui
