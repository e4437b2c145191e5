#include "diagrams/parse/MermaidChartNumbers.h"

#include "core/text/TextTrim.h"
#include "diagrams/parse/MermaidTextCursor.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace yorb::diagrams::MermaidChartNumbers {

std::optional<double> readNumber(QStringView text) {
  const QStringView t = text::trimmedView(text);
  // Checked by hand first: std::from_chars would stop at the first foreign character and take
  // "inf" or "nan" words, while a number here must be the whole text.
  std::string ascii;
  ascii.reserve(std::size_t(t.size()));
  qsizetype i = 0;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
    if (t[i] == u'-') ascii += '-';
    ++i;
  }
  // The power of ten of the first non-zero digit, to tell overflow from underflow below.
  qsizetype digits = 0, intDigits = 0, firstNonZero = -1;
  auto takeDigit = [&] {
    if (firstNonZero < 0 && t[i] != u'0') firstNonZero = digits;
    ascii += char(t[i].unicode());
    ++i, ++digits;
  };
  while (i < t.size() && isAsciiDigit(t[i]))
    takeDigit();
  intDigits = digits;
  if (i < t.size() && t[i] == u'.') {
    ascii += '.';
    ++i;
    while (i < t.size() && isAsciiDigit(t[i]))
      takeDigit();
  }
  if (digits == 0) return std::nullopt;
  long long exponent = 0;
  if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
    ascii += 'e';
    ++i;
    bool negativeExponent = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
      negativeExponent = t[i] == u'-';
      ascii += char(t[i++].unicode());
    }
    qsizetype expDigits = 0;
    while (i < t.size() && isAsciiDigit(t[i])) {
      exponent = qMin(exponent * 10 + (t[i].unicode() - u'0'), 1'000'000'000LL);
      ascii += char(t[i].unicode());
      ++i, ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
    if (negativeExponent) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;

  double value = 0;
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Too large (no chart can place it) or too small to tell from zero.
    const long long magnitude = intDigits - firstNonZero - 1 + exponent;
    if (firstNonZero < 0 || magnitude > 0) return std::nullopt;
    return ascii[0] == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> readWholeNumber(QStringView text) {
  const QStringView t = text::trimmedView(text);
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
  if (i == t.size()) return std::nullopt;
  long long value = 0;
  for (; i < t.size(); ++i) {
    if (!isAsciiDigit(t[i])) return std::nullopt;
    value = value * 10 + (t[i].unicode() - u'0');
    if (value > std::numeric_limits<int>::max() + 1LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return std::nullopt;
  return int(value);
}

QString numberText(double value) {
  if (!std::isfinite(value) || value == 0) return QStringLiteral("0");
  // The shortest digits that read back as the same double, and their decimal exponent.
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return QStringLiteral("0");
  const std::string sci(buf, end);
  const std::size_t e = sci.find('e');
  const bool negative = sci[0] == '-';
  std::string digits;
  for (std::size_t k = negative ? 1 : 0; k < e; ++k) {
    if (sci[k] != '.') digits += sci[k];
  }
  const int n = std::stoi(sci.substr(e + 1)) + 1; // digits[0] sits at 10^(n-1)
  const int k = int(digits.size());

  std::string out = negative ? "-" : "";
  if (n >= k) {
    // Whole: written out in full even where ECMAScript would switch to an exponent.
    out += digits;
    out.append(std::size_t(n - k), '0');
  } else if (n > 0) {
    out += digits.substr(0, std::size_t(n));
    out += '.';
    out += digits.substr(std::size_t(n));
  } else if (n > -6) {
    out += "0.";
    out.append(std::size_t(-n), '0');
    out += digits;
  } else {
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(n - 1); // negative here
  }
  return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace yorb::diagrams::MermaidChartNumbers
