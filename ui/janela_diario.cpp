/*
 * Shows one flight of the pilot's diary, with its map, profile, landing and occurrences, and
 * exports it to a file. The free functions turn the flight into strings and airport positions; the
 * constructor lays them out in a header with export buttons and a grid of cards. Each drawing is a
 * QuadroDesenho that calls back into the window for its picture at the current size, reading
 * flight data that stays unchanged while the window lives. exportar asks for a file, writes it
 * through tarefas_ and reports the result even if the window has closed meanwhile.
 */
#include "ui/janela_diario.h"

#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <filesystem>

#include "base/disco.h"
#include "tracker/rastreador.h"
#include "ui/dialogos.h"
#include "ui/encaixe_tela.h"
#include "ui/kit/botao.h"
#include "ui/kit/cartao.h"
#include "ui/kit/fontes.h"
#include "ui/kit/formatos.h"
#include "ui/kit/paleta.h"
#include "ui/kit/texto_qt.h"
#include "ui/kit/visual.h"

namespace darevuze::ui {

namespace {

struct InfoFormato {
  diario::Formato f;
  const char* nome;    // as the pilot reads it
  const char* sufixo;  // of the file
  const char* filtro;  // of the save dialog
};
// The order here is the order of the export buttons. The first letter of each name becomes its
// shortcut (G, K, C, r), so a new format needs a letter of its own.
constexpr InfoFormato FORMATOS[] = {
    {diario::Formato::gpx, "GPX", "gpx", "GPX (*.gpx)"},
    {diario::Formato::kml, "KML", "kml", "KML do Google Earth (*.kml)"},
    {diario::Formato::csv, "CSV", "csv", "Planilha CSV (*.csv)"},
    {diario::Formato::replay, "replay", "replay", "Replay do Darevuze (*.replay)"},
};

const InfoFormato& info(diario::Formato f) {
  for (const auto& i : FORMATOS)
    if (i.f == f) return i;
  // A format with no entry falls back to GPX, so add new formats to the table. The reference
  // returned points into that constant table and stays valid.
  return FORMATOS[0];
}

// Drawings keep a readable size inside their cards.
// Each drawing's legend row below it comes out of these heights.
constexpr QSize MIN_MAPA(420, 180), MIN_PERFIL(520, 90), MIN_POUSO(340, 90);

// A short stroke of a chart's line or a phase's colour, before its name in a legend.
class AmostraCor : public QWidget {
 public:
  AmostraCor(QWidget* pai, const QColor& cor, bool tracejada)
      : QWidget(pai), cor_(cor), tracejada_(tracejada) {
    setFixedSize(18, 12);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Flat ends keep the gaps of the dashed stroke open: Qt's default square cap would lengthen
    // each dash by half the pen's width at both ends.
    p.setPen(QPen(cor_, 2.5, tracejada_ ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(1, height() / 2.0), QPointF(width() - 1, height() / 2.0));
  }

 private:
  QColor cor_;
  bool tracejada_;
};

// Holds bare pointers and copies nothing: the texts must be lasting UTF-8 literals, as they are
// read with fromUtf8.
struct ItemLegenda {
  const char* cor;
  const char* texto;
  bool tracejada = false;
};

// What each colour of a drawing means, in words: nothing is told by colour alone.
QWidget* legenda(QWidget* pai, std::initializer_list<ItemLegenda> itens) {
  auto* w = new QWidget(pai);
  auto* l = linha(w, 6, {0, 4, 0, 0});
  QStringList falado;
  for (const auto& it : itens) {
    l->addWidget(new AmostraCor(w, QColor(it.cor), it.tracejada));
    l->addWidget(rotulo(w, QString::fromUtf8(it.texto), fonte_f(9), SUAVE));
    l->addSpacing(8);
    falado << QString::fromUtf8(it.texto);
  }
  l->addStretch(1);
  // Gives a screen reader the whole legend at once, such as "Legenda: Altitude, Velocidade no
  // solo, Toque".
  w->setAccessibleName(QStringLiteral("Legenda: ") + falado.join(QStringLiteral(", ")));
  return w;
}

// Used under both the map and the profile, so that the phases have the same names and colours in
// the two cards.
const std::initializer_list<ItemLegenda> FASES_LEGENDA = {{SUAVE, "No solo"},
                                                          {VERDE, "Decolagem e subida"},
                                                          {VINHO, "Cruzeiro"},
                                                          {LARANJA, "Descida e aproximação"},
                                                          {VERMELHO, "Pouso"}};

}  // namespace

std::string situacao_diario(const diario::ResumoVoo& r) {
  // A sent flight shows the label of its status, or just "Enviado" while it has none. A situation
  // not known here is shown by its own code.
  if (r.situacao == diario::ENVIADO) return r.status.empty() ? "Enviado" : rotulo(STATUS, r.status);
  if (r.situacao == diario::EM_ANDAMENTO) return "Em andamento";
  if (r.situacao == diario::CANCELADO) return "Cancelado";
  if (r.situacao == diario::NAO_ENVIADO) return "Não enviado";
  return r.situacao;
}

std::string data_diario(double epoch_s) {
  // The day is the UTC one, in agreement with the "Z" hour that textos_voo_diario puts beside it.
  return data_completa(rastreio::utc_de(epoch_s));  // "2025-03-07 21:30:00"
}

std::string aviao_diario(const diario::ResumoVoo& r) {
  const std::string tipo = r.tipo.empty() ? "" : rotulo(TIPOS, r.tipo);
  if (r.matricula.empty() && tipo.empty()) return "—";
  // With one of the two empty, the sum is simply the other, without a stray blank.
  if (r.matricula.empty() || tipo.empty()) return r.matricula + tipo;
  return r.matricula + " " + tipo;
}

std::vector<diario::AeroportoMapa> aeroportos_mapa(const diario::VooDiario& v,
                                                   const voo::Aeroportos& lista) {
  std::vector<diario::AeroportoMapa> out;
  for (const auto& [icao, pos] : lista) out.push_back({icao, pos.first, pos.second});
  const auto& l = v.leituras;
  const auto& r = v.resumo;
  // An origin that the list doesn't know is placed at the first reading, where the recording
  // began.
  if (!r.origem.empty() && !lista.count(r.origem) && !l.empty())
    out.push_back({r.origem, l.front().a.lat, l.front().a.lon});
  // The last reading stands for the destination only when a landing was found; a recording that
  // stops in the air would put the airport under the route. A flight back to its origin adds
  // nothing, since the origin's entry already covers it. The empty test comes before back(), which
  // needs at least one reading.
  if (!r.destino.empty() && r.destino != r.origem && !lista.count(r.destino) && !l.empty() &&
      diario::analisar_pouso(v))
    out.push_back({r.destino, l.back().a.lat, l.back().a.lon});
  return out;
}

TextosVooDiario textos_voo_diario(const diario::VooDiario& v) {
  const diario::ResumoVoo& r = v.resumo;
  TextosVooDiario t;
  const std::string numero = r.numero.empty() ? "—" : r.numero;
  t.titulo = "Diário: " + numero + " " + r.origem + " → " + r.destino;
  t.manchete = numero + "  " + r.origem + " → " + r.destino;

  std::string resumo = situacao_diario(r);
  // Puts the separator before each part. As the situation always opens the line, a missing note,
  // time or distance leaves no doubled " · ".
  auto mais = [&resumo](const std::string& s) { resumo += " · " + s; };
  if (!r.nota.is_null()) mais("nota " + texto_enviado(r.nota));
  if (r.minutos) mais(hm(static_cast<double>(*r.minutos)));
  // The report may lack the distance or hold something else there, so only a real number is
  // converted.
  if (const Json& d = campo(v.relatorio, "distancia_nm"); d.is_number())
    mais(milhar(d.get<double>()) + " nm");
  if (r.toque_fpm) {
    const auto [classe, cor] = rastreio::classe_pouso(static_cast<double>(*r.toque_fpm));
    mais("pouso -" + std::to_string(*r.toque_fpm) + " fpm (" + std::string(classe) + ")");
  }
  t.resumo = resumo;

  // utc_de gives "2025-03-07 21:30:00"; five characters from index 11 are "21:30".
  t.detalhe = data_diario(r.inicio) + " " + rastreio::utc_de(r.inicio).substr(11, 5) + "Z · " +
              aviao_diario(r) + " · " + (r.sim == "TESTE" ? "voo de teste" : r.sim) + " · " +
              milhar(static_cast<double>(r.leituras)) + " leituras";
  // Zero resumptions say nothing; one and several have their own wording.
  if (r.retomadas == 1) t.detalhe += " · retomado uma vez";
  if (r.retomadas > 1) t.detalhe += " · retomado " + std::to_string(r.retomadas) + " vezes";

  for (const auto& e : v.eventos)
    t.linhas.push_back(linha_ocorrencia(e.e.t, e.e.tipo, e.e.texto, e.e.penalidade));
  return t;
}

std::string nome_exportacao(const diario::ResumoVoo& r, diario::Formato f) {
  const std::string u = rastreio::utc_de(r.inicio);
  // A flight without a number, from SBGR to SBSP, gives "voo-SBGR-SBSP-2025-03-07.gpx". The first
  // ten characters of the UTC time are the date.
  std::string nome = (r.numero.empty() ? "voo" : r.numero) + "-" + r.origem + "-" + r.destino +
                     "-" + u.substr(0, 10) + "." + info(f).sufixo;
  // Whatever the site sent, the name stays a plain file name on every platform.
  for (char& c : nome)
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
        static_cast<unsigned char>(c) < 32)
      c = '_';
  // Accented letters survive: their UTF-8 bytes are 128 or more, and the cast to unsigned char
  // keeps them from counting as negative, hence below 32.
  return nome;
}

// The function is kept and called at later paints, so whatever it captures by reference or pointer
// must live as long as this widget.
QuadroDesenho::QuadroDesenho(QWidget* pai, Pintar pintar, QSize minimo)
    : QWidget(pai), pintar_(std::move(pintar)) {
  setMinimumSize(minimo);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void QuadroDesenho::paintEvent(QPaintEvent*) {
  // At the screen's own pixels: sharp at 125 % and 200 % alike.
  const qreal dpr = devicePixelRatioF();
  // The picture is redrawn only when the size or the pixel ratio changes; other paints reuse it. A
  // change in the data alone would not show, which suits a flight that is constant here.
  if (imagem_.size() != size() * dpr || imagem_.devicePixelRatio() != dpr) {
    imagem_ = QImage(size() * dpr, QImage::Format_RGB32);
    // Set before painting, so that pintar_ works in logical units: a widget of 420 by 180 at 125 %
    // gets an image of 525 by 225 pixels, yet is drawn as 420 by 180.
    imagem_.setDevicePixelRatio(dpr);
    // The format has no alpha and new pixels are undefined, so the image starts with the card's
    // colour.
    imagem_.fill(QColor(CARTAO));
    QPainter p(&imagem_);
    pintar_(p, size());
  }
  QPainter(this).drawImage(0, 0, imagem_);
}

// The flight must not be null, as it is read at once; a null map is replaced by an empty one, so
// the painting code can dereference it without a test. dialogos is kept by reference and must
// outlive the window and its running exports.
JanelaDiario::JanelaDiario(QWidget* principal, std::shared_ptr<const diario::VooDiario> voo,
                           std::shared_ptr<const diario::Mapa> mapa,
                           std::vector<diario::AeroportoMapa> aeroportos, voo::Tarefas tarefas,
                           Dialogos& dialogos, Registrar log)
    : QWidget(principal, Qt::Window),
      voo_(std::move(voo)),
      mapa_dados_(mapa ? std::move(mapa) : std::make_shared<const diario::Mapa>()),
      aeroportos_(std::move(aeroportos)),
      tarefas_(std::move(tarefas)),
      dialogos_(dialogos),
      log_(std::move(log)) {
  setObjectName("janela_diario");
  setAttribute(Qt::WA_DeleteOnClose);
  const TextosVooDiario t = textos_voo_diario(*voo_);
  fechar_com_esc(this);
  setWindowTitle(q(t.titulo));
  pintar_fundo(this, FUNDO);
  resize(1100, 740);
  // A laptop at 125 % has some 540 pixels under the title bar.
  manter_na_tela(this);

  auto* lay = coluna(this, 10, {18, 14, 18, 14});

  // Headline and exports.
  auto* topo = new QWidget(this);
  auto* lt = linha(topo, 8);
  auto* textos = new QWidget(topo);
  auto* lx = coluna(textos, 2);
  manchete_ = rotulo(textos, q(t.manchete), fonte_f(15, true), TEXTO);
  manchete_->setObjectName("diario_manchete");
  resumo_ = rotulo(textos, q(t.resumo), fonte_f(10), TEXTO);
  resumo_->setObjectName("diario_resumo");
  detalhe_ = rotulo(textos, q(t.detalhe), fonte_f(9), SUAVE);
  detalhe_->setObjectName("diario_detalhe");
  lx->addWidget(manchete_);
  lx->addWidget(resumo_);
  lx->addWidget(detalhe_);
  lt->addWidget(textos, 1);
  // One button per table entry. The format is copied into the click handler, and the map botoes_
  // gets an entry for each, which exportar relies on.
  for (const auto& f : FORMATOS) {
    auto* b = new Botao(
        topo, QStringLiteral("Exportar %1").arg(f.nome), [this, x = f.f] { exportar(x); },
        f.f == diario::Formato::gpx ? "secundario" : "claro");
    b->setObjectName(QStringLiteral("bt_exportar_%1").arg(f.sufixo));
    b->atalho(QString::fromUtf8(f.nome).at(0));
    botoes_[f.f] = b;
    lt->addWidget(b, 0, Qt::AlignBottom);
  }
  lay->addWidget(topo);

  auto* grade = new QGridLayout;
  grade->setSpacing(10);
  lay->addLayout(grade, 1);

  const auto& l = voo_->leituras;
  const std::string origem = voo_->resumo.origem, destino = voo_->resumo.destino;
  auto c_mapa = cartao(this, "Trajeto");
  auto* lm = coluna(c_mapa.corpo);
  auto c_perfil = cartao(this, "Perfil: altitude e velocidade no solo");
  auto* lp = coluna(c_perfil.corpo);
  // Without readings no drawing is created: both cards get a message instead, and mapa_ stays
  // null, which desenho_mapa tests.
  if (l.empty()) {
    for (auto* lay_vazio : {lm, lp}) {
      auto* vazio = rotulo(this, "Nenhuma leitura gravada neste voo.", fonte_f(10), SUAVE);
      vazio->setAlignment(Qt::AlignCenter);
      lay_vazio->addWidget(vazio, 1);
    }
  } else {
    // The layout is worked out at paint time, for the size at hand. The origin and destination are
    // captured as copies, since the local strings are gone by then; the readings are reached
    // through the window, which owns this drawing.
    mapa_ = new QuadroDesenho(
        c_mapa.corpo,
        [this, origem, destino](QPainter& p, QSize s) {
          diario::pintar_mapa(p,
                              diario::layout_mapa(voo_->leituras, aeroportos_, origem, destino, s),
                              *mapa_dados_);
        },
        MIN_MAPA);
    mapa_->setObjectName("diario_mapa");
    lm->addWidget(mapa_, 1);
    lm->addWidget(legenda(c_mapa.corpo, FASES_LEGENDA));
    perfil_ = new QuadroDesenho(
        c_perfil.corpo,
        [this](QPainter& p, QSize s) {
          diario::pintar_perfil(p, diario::layout_perfil(voo_->leituras, s));
        },
        MIN_PERFIL);
    perfil_->setObjectName("diario_perfil");
    lp->addWidget(perfil_, 1);
    lp->addWidget(
        legenda(c_perfil.corpo,
                {{VINHO, "Altitude"}, {LARANJA, "Velocidade no solo"}, {VERMELHO, "Toque", true}}));
    lp->addWidget(legenda(c_perfil.corpo, FASES_LEGENDA));
  }

  auto c_pouso = cartao(this, "Pouso");
  auto* lpo = coluna(c_pouso.corpo);
  // The layout at the smallest size serves as the test for a landing to show. Either pouso_ or
  // sem_pouso_ is created, not both.
  if (diario::layout_pouso(*voo_, MIN_POUSO)) {
    pouso_ = new QuadroDesenho(
        c_pouso.corpo,
        [this](QPainter& p, QSize s) {
          // The layout is optional at this size too, so it is tested again before being drawn.
          if (const auto d = diario::layout_pouso(*voo_, s)) diario::pintar_pouso(p, *d);
        },
        MIN_POUSO);
    pouso_->setObjectName("diario_pouso");
    lpo->addWidget(pouso_, 1);
    lpo->addWidget(legenda(
        c_pouso.corpo,
        {{VINHO, "Razão vertical"}, {VERDE, "Altura sobre o solo"}, {VERMELHO, "Toque", true}}));
  } else {
    sem_pouso_ = rotulo(this, "O rastreador não registrou um pouso neste voo.", fonte_f(10), SUAVE);
    sem_pouso_->setObjectName("diario_sem_pouso");
    sem_pouso_->setAlignment(Qt::AlignCenter);
    sem_pouso_->setWordWrap(true);
    lpo->addWidget(sem_pouso_, 1);
  }

  auto c_oc = cartao(this, "Ocorrências");
  auto* lo = coluna(c_oc.corpo);
  ocorrencias_ = vista_ocorrencias(c_oc.corpo, t.linhas);
  // The chart beside it sets the height; the list scrolls.
  ocorrencias_->setMinimumSize(300, 80);
  // Ignored discards the 16-line height that the view hints at; the minimum of 80 pixels set above
  // still holds.
  ocorrencias_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  lo->addWidget(ocorrencias_, 1);

  // The map takes the left column over two rows, with landing above occurrences at its right, and
  // the profile spans both columns below. With row stretches of 3, 2 and 2, the map gets about
  // five sevenths of the spare height.
  grade->addWidget(c_mapa.fora, 0, 0, 2, 1);
  grade->addWidget(c_pouso.fora, 0, 1);
  grade->addWidget(c_oc.fora, 1, 1);
  grade->addWidget(c_perfil.fora, 2, 0, 1, 2);
  grade->setColumnStretch(0, 5);
  grade->setColumnStretch(1, 4);
  grade->setRowStretch(0, 3);
  grade->setRowStretch(1, 2);
  grade->setRowStretch(2, 2);
}

// Repeats the layout that the map's paint uses, at its current size, so the result matches the
// screen. Without a map widget the size is an invalid QSize.
diario::DesenhoMapa JanelaDiario::desenho_mapa() const {
  return diario::layout_mapa(voo_->leituras, aeroportos_, voo_->resumo.origem, voo_->resumo.destino,
                             mapa_ ? mapa_->size() : QSize());
}

void JanelaDiario::exportar(diario::Formato f) {
  Botao* b = botoes_.at(f);
  // A disabled button means that an export in this format is still running, so a second request is
  // dropped.
  if (!b->habilitado()) return;
  const InfoFormato& i = info(f);
  const QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  QString arquivo = dialogos_.arquivo_para_gravar(
      this, QStringLiteral("Exportar o voo em %1").arg(i.nome),
      QDir(pasta).filePath(q(nome_exportacao(voo_->resumo, f))), QString::fromUtf8(i.filtro));
  // No file chosen: nothing has been disabled or started yet, so leaving here needs no undoing.
  if (arquivo.isEmpty()) return;
  // As the dialog gave it: a suffix added now would replace, unasked, a file the
  // dialog never asked about.
  arquivo = QDir::toNativeSeparators(arquivo);
  // Must come before the task starts, and is undone in its callback. Only this format is blocked;
  // the others can be exported at the same time.
  b->habilitar(false);
  const QString nome = QString::fromUtf8(i.nome);
  // Writing a long flight takes a moment; the window may close meanwhile.
  tarefas_.em_thread(
      [v = voo_, f, destino = std::filesystem::path(arquivo.toStdU16String())]() -> std::string {
        // Nothing may escape as an exception: the result is a string in which empty means success
        // and anything else is the error. The task holds its own share of the flight, so closing
        // the window doesn't take the data away. The path is built from UTF-16 to keep accented
        // names intact on Windows.
        try {
          gravar_atomico(destino, diario::exportar(*v, f));
          return {};
        } catch (const std::exception& e) {
          return e.what();
        }
      },
      [j = QPointer<JanelaDiario>(this), &dialogos = dialogos_, log = log_, b, nome,
       arquivo](const std::string& erro) {
        // j turns null once the window is deleted, and the button goes with its window, so b is
        // touched only while j lives. The dialogs and the log were captured apart from the window
        // for the same reason.
        if (j) b->habilitar(true);
        // With the window gone, the message is shown without a parent, so the pilot still learns
        // how the export ended.
        QWidget* pai = j ? static_cast<QWidget*>(j) : nullptr;
        if (erro.empty()) {
          log("Voo do diário exportado em " + nome + " para " + arquivo + ".");
          dialogos.informar(pai,
                            QStringLiteral("Voo exportado em %1 para:\n%2").arg(nome, arquivo));
        } else {
          log("Erro: não consegui exportar o voo em " + nome + ": " + q(erro));
          dialogos.erro(pai, QStringLiteral("Não consegui exportar o voo em %1 para:\n%2\n\n%3")
                                 .arg(nome, arquivo, q(erro)));
        }
      });
}

}  // namespace darevuze::ui
