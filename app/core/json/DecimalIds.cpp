/*
 * Compares decimal ids of any length without converting them to a machine integer. Each id is
 * reduced to a sign and its digits without leading zeros; the signs decide first, then the digit
 * count, then the digits.
 */
#include "core/json/DecimalIds.h"

#include "core/text/TextTrim.h"

namespace yorb::json {

namespace {

struct BigDecimal {
  int sign = 0;       // -1, 0 or 1
  QStringView digits; // without leading zeros; empty for 0
};

// The digits are a view into text, which must outlive the result. " -007 " gives sign -1 and
// digits "7", while "-0", a lone sign and "1a" all give the zero value.
BigDecimal readBig(QStringView text) {
  QStringView s = text::trimmedView(text);
  int sign = 1;
  if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
    sign = s.front() == u'-' ? -1 : 1;
    s = s.sliced(1);
  }
  if (s.isEmpty()) return {};
  for (const QChar c : s) {
    if (c.unicode() < u'0' || c.unicode() > u'9') return {};
  }
  qsizetype z = 0;
  while (z < s.size() && s[z] == u'0')
    ++z;
  s = s.sliced(z);
  if (s.isEmpty()) return {};
  return {sign, s};
}

int compareMagnitude(QStringView a, QStringView b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b); // equal lengths of ASCII digits: text order is numeric order
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

int compareMessageIds(QStringView a, QStringView b) {
  const BigDecimal x = readBig(a);
  const BigDecimal y = readBig(b);
  if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
  if (x.sign == 0) return 0;
  // The shared sign reverses the order for negatives: for -12 and -7 the magnitudes compare as 1,
  // so the result is -1.
  return x.sign * compareMagnitude(x.digits, y.digits);
}

bool isServerMessageId(QStringView id) {
  return readBig(id).sign > 0;
}

} // namespace yorb::json
