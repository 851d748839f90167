// darevuze-piso: the least a Qt Widgets window costs on this machine, the floor
// for bench/medir_custo.sh and bench/medir_windows.sh. A window of the program's
// size holding a 20x6 table; at its first paint it writes "medir: visivel" and
// stays open until killed. With --celula, one cell of the table takes a new text
// every second, as a flight's figures do: the floor of the CPU in flight.

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class Janela : public QWidget {
 protected:
  void paintEvent(QPaintEvent* e) override {
    QWidget::paintEvent(e);
    if (marcado_) return;
    marcado_ = true;
    QTextStream out(stdout);
    out << "medir: visivel\n";
    out.flush();
  }

 private:
  bool marcado_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qa(argc, argv);
  Janela janela;
  janela.setWindowTitle("piso");
  janela.resize(1120, 760);
  QStandardItemModel modelo(20, 6);
  for (int l = 0; l < 20; ++l)
    for (int c = 0; c < 6; ++c)
      modelo.setItem(l, c, new QStandardItem(QStringLiteral("%1,%2").arg(l).arg(c)));
  auto* tabela = new QTableView(&janela);
  tabela->setModel(&modelo);
  tabela->horizontalHeader()->setStretchLastSection(true);
  auto* lay = new QVBoxLayout(&janela);
  lay->addWidget(tabela);

  QTimer relogio;
  int segundos = 0;
  if (QApplication::arguments().contains(QStringLiteral("--celula"))) {
    QObject::connect(&relogio, &QTimer::timeout, [&] {
      ++segundos;
      modelo.item(0, 0)->setText(QStringLiteral("%1 ft").arg(segundos * 37));
    });
    relogio.start(1000);
  }
  janela.show();
  return QApplication::exec();
}
