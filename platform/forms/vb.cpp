#include "platform/forms/vb.h"

#include "platform/forms/errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace forms {
namespace {

template <typename T>
T RoundChecked(double value) {
  // nearbyint uses the default rounding mode, round-to-nearest-even.
  const double rounded = std::nearbyint(value);
  if (std::isnan(rounded) || rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<T>::max())) {
    RaiseOverflow();
  }
  return static_cast<T>(rounded);
}

bool IsIgnoredBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// Hexadecimal or octal digits after "&H"/"&O": the value of the digits in `digits`, which hold only
// valid digits of `base`.
double RadixValue(const std::string& digits, int base) {
  if (digits.empty()) return 0;
  // Anything beyond 64 bits is far beyond the 32-bit rule; count it as the largest value.
  std::uint64_t value = 0;
  for (char c : digits) {
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    if (value > (std::numeric_limits<std::uint64_t>::max() - d) / base) {
      return static_cast<double>(std::numeric_limits<std::uint64_t>::max());
    }
    value = value * base + d;
  }
  if (value <= 0xFFFF) return static_cast<double>(static_cast<std::int16_t>(value));
  if (value <= 0xFFFFFFFFu) return static_cast<double>(static_cast<std::int32_t>(value));
  return static_cast<double>(value);
}

// The longest prefix of `s` that forms a decimal number in the reading rule, as ASCII ready for
// from_chars ("D" exponents rewritten to "e"); `consumed` is how many characters it took.
std::string DecimalPrefix(const std::string& s, std::size_t& consumed) {
  std::string out;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') out += '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { out += s[i++]; ++digits; }
  if (i < s.size() && s[i] == '.') {
    out += '.';
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) { out += s[i++]; ++digits; }
  }
  if (digits == 0) { consumed = 0; return {}; }
  consumed = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    const std::size_t exponentDigitsStart = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) exponent += s[j++];
    // An exponent marker without digits is not part of the number ("1e" reads as 1).
    if (j > exponentDigitsStart) { out += exponent; consumed = j; }
  }
  return out;
}

double ParseDecimal(const std::string& text) {
  double value = 0;
  // from_chars does not take a leading '+' and is independent of the locale's decimal point.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && text.front() == '.') {
    const std::string withZero = "0" + text;
    return ParseDecimal(withZero);
  }
  if (text.size() > 1 && text[0] == '-' && text[1] == '.') {
    return -ParseDecimal(text.substr(1));
  }
  const auto result = std::from_chars(first, last, value);
  if (result.ec == std::errc::result_out_of_range) {
    // Either a huge magnitude or a tiny one; tell them apart by the exponent's sign.
    const bool tiny = text.find("e-") != std::string::npos;
    if (tiny) return 0.0;
    return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value;
}

struct Reading {
  double value = 0;
  bool whole = false;  // the number took the whole (blank-stripped) text
};

// Reads `ascii` (already stripped of ignored blanks) by the reading rule.
Reading ReadNumber(const std::string& ascii) {
  Reading r;
  if (ascii.size() >= 2 && ascii[0] == '&' && (ascii[1] == 'h' || ascii[1] == 'H' || ascii[1] == 'o' || ascii[1] == 'O')) {
    const bool hex = ascii[1] == 'h' || ascii[1] == 'H';
    std::string digits;
    std::size_t i = 2;
    while (i < ascii.size() && (hex ? std::isxdigit(static_cast<unsigned char>(ascii[i])) != 0
                                    : (ascii[i] >= '0' && ascii[i] <= '7'))) {
      digits += ascii[i++];
    }
    r.value = RadixValue(digits, hex ? 16 : 8);
    r.whole = !digits.empty() && i == ascii.size();
    return r;
  }
  std::size_t consumed = 0;
  const std::string number = DecimalPrefix(ascii, consumed);
  if (consumed == 0) return r;
  r.value = ParseDecimal(number);
  r.whole = consumed == ascii.size();
  return r;
}

// The text as ASCII without the blanks the reading rule ignores; a non-ASCII character ends it (it
// can never be part of a number).
std::string StripBlanks(QStringView text) {
  std::string out;
  out.reserve(text.size());
  for (QChar c : text) {
    if (IsIgnoredBlank(c)) continue;
    if (c.unicode() > 0x7F) { out += '\x7F'; break; }
    out += static_cast<char>(c.unicode());
  }
  return out;
}

double StrictNumber(QStringView text) {
  const QString trimmed = text.toString().trimmed();
  if (trimmed.isEmpty()) RaiseTypeMismatch();
  // Inner blanks are not allowed in a strict conversion ("1 2" is not a number).
  for (QChar c : trimmed) {
    if (c.isSpace()) RaiseTypeMismatch();
  }
  const Reading r = ReadNumber(StripBlanks(trimmed));
  if (!r.whole) RaiseTypeMismatch();
  return r.value;
}

}  // namespace

Integer CInt(double value) { return RoundChecked<Integer>(value); }
Long CLng(double value) { return RoundChecked<Long>(value); }
Integer CInt(QStringView text) { return CInt(StrictNumber(text)); }
Long CLng(QStringView text) { return CLng(StrictNumber(text)); }

Long CLng(const QVariant& value) {
  if (!value.isValid()) return 0;
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? -1 : 0;
    case QMetaType::QString: return CLng(QStringView(value.toString()));
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Float: case QMetaType::Double:
      return CLng(value.toDouble());
    default: RaiseTypeMismatch();
  }
}

double Val(QStringView text) { return ReadNumber(StripBlanks(text)).value; }

}  // namespace forms
