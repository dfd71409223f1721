#pragma once
// Finds the texts of a window that do not fit their controls: captions, labels and button texts
// measured with QFontMetrics in the control's own font against the room the control gives its text.
// The room is the client area of a label (a word-wrapped label is judged by the height its wrapped
// lines need), what is left of a button, check box or option button beside its bevel, indicator and
// picture, the caption line of a frame, and each tab of a tab bar. Every control is checked, hidden
// ones too (a page not shown yet, an element made visible later); empty texts, picture-only
// buttons and captions in a symbol font (whose glyphs the runtime draws to fit) are skipped.
//
//   #include "tests/support/clipped_text.h"        // link the target `clipped_text`
//   EXPECT_THAT(rovovez::test::FindClippedTexts(dialog), ::testing::IsEmpty());
//
// GoogleTest prints each finding with the control's name path, its text and how many pixels (and
// twips) it is short, so a failing test says which control to widen.

#include <QSize>
#include <QString>
#include <ostream>
#include <vector>

class QWidget;
namespace forms {
class Form;
}

namespace rovovez::test {

struct ClippedText {
  const QWidget* widget;  // the control's widget
  QString name;           // object names from the window down, e.g. "Frame2/FullScreenCheck"
  QString text;           // the text as set, mnemonic marks included
  QSize needed;           // pixels the text takes
  QSize room;             // pixels the control gives it
};

// Every text under `window` (the window's own widget included) that is wider or taller than its room.
std::vector<ClippedText> FindClippedTexts(const QWidget& window);
std::vector<ClippedText> FindClippedTexts(const forms::Form& form);

std::ostream& operator<<(std::ostream& out, const ClippedText& clipped);

}  // namespace rovovez::test
