#pragma once
// The Windows font families the forms are designed with, mapped to fonts installed here.
// InstallFontSubstitutes() registers the mapping with Qt once per process (needs a QGuiApplication), so
// that QFont("MS Sans Serif", 8.25) draws with an installed sans-serif face at that size. Marlett, a
// symbol font whose letters draw window glyphs, has no installed twin: MarlettText() turns its letters
// into the Unicode symbols they show, to be drawn in an ordinary face.

#include <QFont>
#include <QString>

class QColor;
class QPainter;
class QRect;

namespace forms {

void InstallFontSubstitutes();

// Installs the substitutes and makes the forms' default font the application's, once per process, so
// that the windows the runtime shows besides the forms (message boxes, popup menus, the help window,
// tool tips) draw in the same face and size as the forms do.
void UseFormsFontThroughout();

// The font of a form that names none, as in VB: MS Sans Serif 8 pt.
QFont DefaultFormFont();

// The installed family that draws the given design family; families without a mapping are returned
// as given (Qt resolves them itself).
QString InstalledFamilyFor(const QString& family);

bool IsSymbolFamily(const QString& family);  // true for Marlett
QString MarlettText(const QString& text);
// Draws `text` as the Marlett font in `font`'s size shows it, centred in `room` and never larger
// than it: an arrow letter ("3" to "6") as a pixel triangle of Marlett's proportions, other letters
// as their symbols in an installed face.
void DrawMarlettText(QPainter& painter, const QRect& room, const QString& text, const QFont& font,
                     const QColor& color);

}  // namespace forms
