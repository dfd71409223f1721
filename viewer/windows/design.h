#pragma once
// How the viewer's windows lay out their controls: the design fonts by name and size, and a control's
// place in twips with its tab index, as a window's control table gives them.

#include <QFont>

#include "platform/forms/control.h"

namespace viewer {

// A design font; the forms runtime maps the family to an installed one of the same metrics.
inline QFont DesignFont(const char* family, double points, bool bold = false, bool underline = false) {
  QFont font(QString::fromLatin1(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  font.setUnderline(underline);
  return font;
}

// The dialogs' ordinary text: "Microsoft Sans Serif" 8.25 pt.
inline QFont DialogFont(double points = 8.25, bool bold = false, bool underline = false) {
  return DesignFont("Microsoft Sans Serif", points, bold, underline);
}

inline void Place(forms::Control& control, forms::Integer tabIndex, forms::Single left, forms::Single top,
                  forms::Single width, forms::Single height) {
  control.Move(left, top, width, height);
  control.SetTabIndex(tabIndex);
}

}  // namespace viewer
