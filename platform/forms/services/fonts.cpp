#include "platform/forms/services/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace forms {
namespace {

// The sans-serif faces Windows' dialog fonts are drawn with, in order of likeness.
const QStringList& SansSerifFaces() {
  static const QStringList faces{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                 QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"),
                                 QStringLiteral("FreeSans")};
  return faces;
}

const QStringList& SansSerifDesignFamilies() {
  static const QStringList families{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Arial"),         QStringLiteral("Tahoma"),
                                    QStringLiteral("MS Shell Dlg"),  QStringLiteral("Marlett")};
  return families;
}

QStringList InstalledSansSerifFaces() {
  QStringList installed;
  for (const QString& face : SansSerifFaces()) {
    if (QFontDatabase::hasFamily(face)) installed << face;
  }
  if (installed.isEmpty()) installed << QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return installed;
}

}  // namespace

void InstallFontSubstitutes() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QStringList faces = InstalledSansSerifFaces();
    for (const QString& family : SansSerifDesignFamilies()) QFont::insertSubstitutions(family, faces);
  });
}

void UseFormsFontThroughout() {
  static std::once_flag once;
  std::call_once(once, [] {
    InstallFontSubstitutes();
    QApplication::setFont(DefaultFormFont());
  });
}

QFont DefaultFormFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8);
  return font;
}

QString InstalledFamilyFor(const QString& family) {
  InstallFontSubstitutes();
  for (const QString& design : SansSerifDesignFamilies()) {
    if (family.compare(design, Qt::CaseInsensitive) == 0) return InstalledSansSerifFaces().front();
  }
  return family;
}

bool IsSymbolFamily(const QString& family) {
  return family.compare(QLatin1String("Marlett"), Qt::CaseInsensitive) == 0;
}

QString MarlettText(const QString& text) {
  static const QHash<QChar, QChar> glyphs{
      {QLatin1Char('3'), QChar(0x25C0)},  // left-pointing triangle
      {QLatin1Char('4'), QChar(0x25B6)},  // right-pointing triangle
      {QLatin1Char('5'), QChar(0x25B2)},  // upward triangle
      {QLatin1Char('6'), QChar(0x25BC)},  // downward triangle
      {QLatin1Char('r'), QChar(0x2715)},  // close cross
      {QLatin1Char('0'), QChar(0x2212)},  // minimise bar
      {QLatin1Char('1'), QChar(0x25A1)},  // maximise box
  };
  QString shown;
  shown.reserve(text.size());
  for (QChar c : text) shown += glyphs.value(c, c);
  return shown;
}

namespace {

// Marlett's arrows are isosceles triangles about half an em wide and half as high; drawn row by row
// (or column by column) on whole pixels they stay crisp at the small sizes buttons use.
void DrawArrow(QPainter& painter, const QRect& room, QChar letter, int em, const QColor& color) {
  const bool vertical = letter == QLatin1Char('5') || letter == QLatin1Char('6');
  const int across = vertical ? room.width() : room.height();
  const int along = vertical ? room.height() : room.width();
  int base = std::min(static_cast<int>(std::lround(em * 0.54)), across);
  base = std::max(1, (base - 1) | 1);  // odd, so the tip is one pixel in the middle
  const int depth = std::min((base + 1) / 2, along);
  base = std::min(base, 2 * depth - 1);
  const int x0 = room.left() + (room.width() - (vertical ? base : depth)) / 2;
  const int y0 = room.top() + (room.height() - (vertical ? depth : base)) / 2;
  // The triangle's base first: down and right arrows start wide, up and left ones start at the tip.
  const bool baseFirst = letter == QLatin1Char('6') || letter == QLatin1Char('4');
  for (int step = 0; step < depth; ++step) {
    const int inset = baseFirst ? step : depth - 1 - step;
    const int length = base - 2 * inset;
    if (vertical) painter.fillRect(x0 + inset, y0 + step, length, 1, color);
    else painter.fillRect(x0 + step, y0 + inset, 1, length, color);
  }
}

}  // namespace

void DrawMarlettText(QPainter& painter, const QRect& room, const QString& text, const QFont& font,
                     const QColor& color) {
  const int em = QFontInfo(font).pixelSize();
  if (text.size() == 1 && text.at(0) >= QLatin1Char('3') && text.at(0) <= QLatin1Char('6')) {
    DrawArrow(painter, room, text.at(0), em, color);
    return;
  }
  QFont face(InstalledFamilyFor(font.family()));
  face.setPixelSize(std::max(1, em));
  painter.save();
  painter.setFont(face);
  painter.setPen(color);
  painter.drawText(room, Qt::AlignCenter, MarlettText(text));
  painter.restore();
}

}  // namespace forms
