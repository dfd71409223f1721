#pragma once
// Where a served picture shows on a grab of the real display, and how well: the pane that shows it
// (a 384 x 288 pane inside its 2-pixel border) and the share of its pixels that match what the
// multiplexer paints when it stretches the picture over the pane.

#include <QImage>
#include <QRect>
#include <string>

#include "tests/pane/pane_rig.h"

namespace viewer_test {

struct PaneOnScreen {
  QRect place;         // empty when the picture's colour is nowhere on the screen
  double match = 0.0;  // 0 to 1
  bool Shown() const { return match >= 0.98; }
  // "at X,Y WxH, P% of the pane as painted"
  std::string Describe() const;
};

PaneOnScreen FindPane(const QImage& screen, const pane_test::Served& picture);

}  // namespace viewer_test
