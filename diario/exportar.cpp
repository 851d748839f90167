/*
 * Writes one recorded flight as text in four formats: GPX and KML go through a QXmlStreamWriter,
 * CSV and replay lines are appended to a string. A format name becomes a Formato in formato_de,
 * and exportar passes the flight to the writer for it. Each writer walks v.leituras once, in
 * stored order, and keeps nothing between calls. GPX, KML and CSV print the readings' numbers
 * through numero, so that no digit is lost on the way out.
 */
#include "diario/exportar.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "tracker/rastreador.h"

namespace darevuze::diario {

namespace {

constexpr double PE_M = 0.3048;

// Shortest text that reads back to the same double.
std::string numero(double x) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 are enough. to_chars ignores the locale, so a decimal comma can never split a CSV field,
  // and it writes no final zero, hence the cut at r.ptr.
  std::array<char, 32> b{};
  const auto r = std::to_chars(b.data(), b.data() + b.size(), x);
  return std::string(b.data(), r.ptr);
}

QString qnum(double x) {
  return QString::fromStdString(numero(x));
}

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

std::string titulo(const VooDiario& v) {
  // The parts go in unescaped: writeTextElement escapes characters such as & and < when the title
  // reaches the XML.
  const auto& r = v.resumo;
  return r.numero + " " + r.origem + " → " + r.destino;
}

// The document's start, shared by both formats.
void comecar(QXmlStreamWriter& x) {
  x.setAutoFormatting(true);
  x.setAutoFormattingIndent(1);
  x.writeStartDocument();
}

std::string para_texto(const QByteArray& b) {
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

std::optional<Formato> formato_de(std::string_view nome) {
  if (nome == "gpx") return Formato::gpx;
  if (nome == "kml") return Formato::kml;
  if (nome == "csv") return Formato::csv;
  if (nome == "replay") return Formato::replay;
  return std::nullopt;
}

std::string hora_iso(double epoch_s) {
  // floor rather than a cast, so that the fraction is never negative: -0.25 gives second -1 and
  // 750 ms.
  double inteiro = std::floor(epoch_s);
  long long ms = std::llround((epoch_s - inteiro) * 1000);
  // Rounding can reach a full second: 1.9996 gives 1 and 1000 ms, which is carried to 2 and 0 ms.
  // Without the carry the field would have four digits.
  if (ms >= 1000) {
    inteiro += 1;
    ms -= 1000;
  }
  std::string s = rastreio::utc_de(inteiro);
  // Overwrites the separator after the ten characters of the date, so utc_de must keep its date in
  // the form 2025-01-01.
  s[10] = 'T';
  char f[24];
  std::snprintf(f, sizeof f, ".%03lldZ", ms);
  return s + f;
}

std::string exportar_gpx(const VooDiario& v) {
  QByteArray saida;
  QXmlStreamWriter x(&saida);
  comecar(x);
  x.writeStartElement("gpx");
  x.writeDefaultNamespace("http://www.topografix.com/GPX/1/1");
  x.writeAttribute("version", "1.1");
  x.writeAttribute("creator", "Darevuze");
  x.writeStartElement("metadata");
  x.writeTextElement("name", q(titulo(v)));
  x.writeTextElement("time", q(hora_iso(v.resumo.inicio)));
  x.writeEndElement();
  x.writeStartElement("trk");
  x.writeTextElement("name", q(titulo(v)));
  x.writeStartElement("trkseg");
  for (const Leitura& l : v.leituras) {
    x.writeStartElement("trkpt");
    x.writeAttribute("lat", qnum(l.a.lat));
    x.writeAttribute("lon", qnum(l.a.lon));
    // Readings hold feet and GPX wants metres: 1000 ft becomes 304.8. The GPX schema also fixes
    // the order, ele before time.
    x.writeTextElement("ele", qnum(l.a.alt_ft * PE_M));
    x.writeTextElement("time", q(hora_iso(l.agora)));
    x.writeEndElement();
  }
  // Each call closes the innermost open element: trkseg, trk, then gpx.
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndDocument();
  return para_texto(saida);
}

std::string exportar_kml(const VooDiario& v) {
  QByteArray saida;
  QXmlStreamWriter x(&saida);
  comecar(x);
  x.writeStartElement("kml");
  x.writeDefaultNamespace("http://www.opengis.net/kml/2.2");
  x.writeStartElement("Document");
  x.writeTextElement("name", q(titulo(v)));
  x.writeStartElement("Style");
  x.writeAttribute("id", "trajeto");
  x.writeStartElement("LineStyle");
  // Opaque ff, then blue 2e, green 10 and red c8, which is c8102e in the usual red-green-blue
  // order.
  x.writeTextElement("color", "ff2e10c8");  // VERMELHO as aabbggrr
  x.writeTextElement("width", "3");
  x.writeEndElement();
  x.writeEndElement();
  x.writeStartElement("Placemark");
  x.writeTextElement("name", q(titulo(v)));
  x.writeTextElement("styleUrl", "#trajeto");
  // front() and back() need at least one reading; a flight without any gets no TimeSpan and an
  // empty coordinates element.
  if (!v.leituras.empty()) {
    x.writeStartElement("TimeSpan");
    x.writeTextElement("begin", q(hora_iso(v.leituras.front().agora)));
    x.writeTextElement("end", q(hora_iso(v.leituras.back().agora)));
    x.writeEndElement();
  }
  x.writeStartElement("LineString");
  x.writeTextElement("altitudeMode", "absolute");
  std::string coords;
  coords.reserve(v.leituras.size() * 40);
  for (const Leitura& l : v.leituras) {
    // KML puts longitude first, the reverse of the usual spoken order; swapping the two would move
    // the track elsewhere.
    coords += numero(l.a.lon);
    coords += ',';
    coords += numero(l.a.lat);
    coords += ',';
    coords += numero(l.a.alt_ft * PE_M);
    coords += '\n';
  }
  x.writeTextElement("coordinates", q(coords));
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndElement();
  x.writeEndDocument();
  return para_texto(saida);
}

std::string exportar_csv(const VooDiario& v) {
  std::string s = CABECALHO_CSV;
  s += '\n';
  s.reserve(v.leituras.size() * 200);
  // Adds the comma after the value and quotes nothing, so it suits only text without commas,
  // quotes or line breaks.
  auto campo = [&](const std::string& t) {
    s += t;
    s += ',';
  };
  // An absent reading leaves an empty field, which keeps it apart from a measured 0 and the later
  // columns in place.
  auto opcional = [&](const std::optional<double>& x) { campo(x ? numero(*x) : std::string()); };
  auto logico = [&](bool b) { campo(b ? "true" : "false"); };
  // The calls below must follow the column order of CABECALHO_CSV, since nothing else ties a value
  // to its name.
  for (const Leitura& l : v.leituras) {
    const auto& a = l.a;
    campo(rastreio::utc_de(l.agora));
    campo(numero(l.agora));
    campo(numero(l.dt));
    campo(numero(a.lat));
    campo(numero(a.lon));
    campo(numero(a.alt_ft));
    campo(numero(a.agl_ft));
    campo(numero(a.ias_kt));
    campo(numero(a.gs_kt));
    campo(numero(a.proa));
    campo(numero(a.vs_fpm));
    logico(a.no_chao);
    logico(a.motores);
    logico(a.freio_estac);
    logico(a.luz_pouso);
    opcional(a.combustivel_kg);
    opcional(a.toque_fpm);
    logico(a.slew);
    campo(numero(a.taxa_sim));
    logico(a.pushback);
    // The last column, so it goes in without campo's comma; an unknown phase leaves it empty.
    s += nome_fase(l.fase);
    s += '\n';
  }
  return s;
}

std::string exportar_replay(const VooDiario& v) {
  // The clock starts one step before the first reading, as the flight's did.
  const double inicio =
      v.leituras.empty() ? v.resumo.inicio : v.leituras.front().agora - v.leituras.front().dt;
  // With a first reading at 1000 whose dt is 2, inicio_s is 998, so adding that dt leads back to
  // 1000.
  Json cabecalho{{"darevuze_replay", 1},
                 {"inicio", rastreio::utc_de(inicio)},
                 {"inicio_s", inicio},
                 {"intervalo", v.intervalo}};
  // A flight without a report gets neither fim_s nor comentario; a report without a comment gives
  // an empty one.
  if (v.relatorio.is_object()) {
    cabecalho["fim_s"] = v.relatorio_em;
    cabecalho["comentario"] = v.relatorio.value("comentario", std::string());
  }
  std::string s = json_texto(cabecalho);
  s += '\n';
  for (const Leitura& l : v.leituras) {
    Json j = rastreio::para_json(l.a);
    j["dt"] = l.dt;
    j["agora"] = l.agora;
    s += json_texto(j);
    s += '\n';
  }
  return s;
}

std::string exportar(const VooDiario& v, Formato f) {
  switch (f) {
    case Formato::gpx:
      return exportar_gpx(v);
    case Formato::kml:
      return exportar_kml(v);
    case Formato::csv:
      return exportar_csv(v);
    case Formato::replay:
      return exportar_replay(v);
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return {};
}

}  // namespace darevuze::diario
