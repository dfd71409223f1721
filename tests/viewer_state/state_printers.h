#pragma once
// GoogleTest prints the viewer's state values that a check names as their fields, rather than as
// dumps of their bytes.

#include <ostream>

#include "tests/support/qstring_printer.h"
#include "viewer/state/common.h"

namespace viewer {

inline void PrintTo(Bool16 value, std::ostream* out) { *out << value.Raw(); }
inline void PrintTo(const FeedEntry& entry, std::ostream* out) {
  *out << '{' << entry.Name.toStdString() << ", " << entry.URL.toStdString() << ", " << entry.Reserved << '}';
}
inline void PrintTo(const WindowRect& r, std::ostream* out) {
  *out << '{' << r.Left << ',' << r.Top << " - " << r.Right << ',' << r.Bottom << '}';
}

}  // namespace viewer
