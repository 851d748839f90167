/*
 * Puts on-screen figures and landing colours into forms that a screen reader or a weak eye can
 * follow. Text flows from texto_falado(), which words the units of a value, into nome_figura(),
 * which joins caption, value and unit; anunciar() is the one function here that changes a widget.
 */
#include "ui/kit/acessivel.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QWidget>

#include "tracker/rastreador.h"
#include "ui/kit/paleta.h"

namespace darevuze::ui {

QString texto_falado(const QString& valor) {
  const QString v = valor.trimmed();
  if (v.isEmpty() || v == QStringLiteral("—")) return QStringLiteral("sem valor");
  // Whole words only: "fpm" before "ft", so that neither eats the other.
  static const struct {
    const char* sigla;
    const char* falado;
  } UNIDADES[] = {{"fpm", "pés por minuto"}, {"ft", "pés"},    {"kt", "nós"},
                  {"nm", "milhas náuticas"}, {"kg", "quilos"}, {"lb", "libras"},
                  {"min", "minutos"}};
  QString r = v;
  for (const auto& u : UNIDADES)
    r.replace(QRegularExpression(QStringLiteral("(?<=[\\d\\s])%1\\b").arg(u.sigla)),
              QString::fromUtf8(u.falado));
  // Clock times in UTC: "18:30Z".
  static const QRegularExpression UTC(QStringLiteral("(\\d{1,2}:\\d{2})Z\\b"));
  r.replace(UTC, QStringLiteral("\\1 UTC"));
  return r;
}

// texto_falado() matches a unit only after a digit or blank, so a lone unit is worded behind a
// dummy "0 " that mid(2) then drops: "fpm" becomes "0 fpm", "0 pés por minuto", "pés por minuto".
QString nome_figura(const QString& legenda, const QString& valor, const QString& unidade) {
  QString falado = texto_falado(valor);
  const QString v = valor.trimmed();
  // A value that already carries its unit is not given it twice.
  if (!unidade.isEmpty() && !v.isEmpty() && v != QStringLiteral("—") && !v.endsWith(unidade))
    falado += ' ' + texto_falado(QStringLiteral("0 ") + unidade).mid(2);
  return legenda.isEmpty() ? falado : legenda + QStringLiteral(", ") + falado;
}

QString cor_texto_classe(std::string_view cor, bool grande) {
  if (cor == rastreio::COR_LARANJA) return grande ? LARANJA : LARANJA_TEXTO;
  return QString::fromUtf8(cor.data(), static_cast<qsizetype>(cor.size()));
}

void anunciar(QWidget* vivo, const QString& texto) {
  if (!vivo) return;
  // The name has to change before the alert goes out, because a client answering the event reads
  // it from the widget.
  vivo->setAccessibleName(texto);
  QAccessibleEvent alerta(vivo, QAccessible::Alert);
  QAccessible::updateAccessibility(&alerta);
}

}  // namespace darevuze::ui
