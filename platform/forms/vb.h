#pragma once
// The value types and conversions that code written against the forms runtime relies on: 16-bit
// Integer, 32-bit Long, Booleans stored as -1 and 0, conversions that round halves to the even
// neighbour and fail with run-time errors, and Val's forgiving reading of a number from text.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <cstdint>

namespace forms {

using Integer = std::int16_t;
using Long = std::int32_t;
using Single = float;
// A Boolean is a 16-bit number: True is -1 (all bits set), False is 0; any non-zero value counts as true.
using Boolean = std::int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;
constexpr Boolean ToBoolean(bool b) noexcept { return b ? True : False; }

// Rounds to the nearest whole number, a half going to the even neighbour, and checks the range:
// error 6 (overflow) outside the type's range or for a NaN.
Integer CInt(double value);
Long CLng(double value);
// From text: the whole text (blanks around it allowed) must be a number, "&H1F" and "&O17" included,
// else error 13 (type mismatch); then as above.
Integer CInt(QStringView text);
Long CLng(QStringView text);
inline Integer CInt(const QString& text) { return CInt(QStringView(text)); }
inline Long CLng(const QString& text) { return CLng(QStringView(text)); }
// From a variant: numbers and text as above, a bool as -1/0, an empty (invalid) variant as 0; any
// other type is error 13.
Long CLng(const QVariant& value);

// Reads the number at the start of a text. Blanks, tabs and line feeds are ignored wherever they
// stand; what remains is read as far as it forms a number: an optional sign, digits, an optional
// decimal point with digits and an optional exponent introduced by E or D. "&H" and "&O" start a
// hexadecimal or octal number (up to 0xFFFF read as a 16-bit two's complement value, up to
// 0xFFFFFFFF as a 32-bit one). A text without a leading number reads as 0. Never fails: a decimal
// number too large for a double reads as an infinity, which the conversions above then refuse.
double Val(QStringView text);
inline double Val(const QString& text) { return Val(QStringView(text)); }

}  // namespace forms
