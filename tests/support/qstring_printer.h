#pragma once
// GoogleTest prints a QString that a check names as its text, in quotes, rather than as a dump of the
// object's bytes. Every test source that compares QStrings sees this through the headers it shares
// (tests/forms/qt_app.h, tests/viewer/viewer_env.h), so that all of a binary's sources print alike.

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
