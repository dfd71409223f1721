#include "platform/forms/services/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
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

}  // namespace forms
