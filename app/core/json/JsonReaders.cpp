/*
 * Reads loosely typed JSON values as integers, booleans, texts and maps. Values without a direct
 * reading go through textForm() and are parsed as text, so 42 and "42" give the same integer. The
 * integer readers share parseDecimalInt() and truncateFloat() and differ in how strict they are
 * and in what a failure gives: a fallback, no value or a labelled error. Payload texts are checked
 * for nesting depth before they are parsed.
 */
#include "core/json/JsonReaders.h"

#include "core/text/TextTrim.h"

#include <cmath>
#include <limits>

namespace yorb::json {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

qint64 clampUnsigned(std::uint64_t u) {
  return u > std::uint64_t(kMax) ? kMax : qint64(u);
}

// Toward zero, saturating at the 64-bit range; none for NaN and infinities.
std::optional<qint64> truncateFloat(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  const double t = std::trunc(d);
  // 2^63 is exactly representable; everything at or beyond it saturates.
  if (t >= 9223372036854775808.0) return kMax;
  if (t <= -9223372036854775808.0) return kMin;
  // Only values strictly between the two limits get here; casting a double outside the range of
  // the type is undefined behaviour.
  return qint64(t);
}

bool isWholeFloat(double d) {
  return std::isfinite(d) && std::trunc(d) == d;
}

QString fromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

QString typeName(const Json& value) {
  switch (value.type()) {
  case Json::value_t::null:
    return QStringLiteral("null");
  case Json::value_t::boolean:
    return QStringLiteral("boolean");
  case Json::value_t::number_integer:
  case Json::value_t::number_unsigned:
    return QStringLiteral("integer");
  case Json::value_t::number_float:
    return QStringLiteral("float");
  case Json::value_t::string:
    return QStringLiteral("string");
  case Json::value_t::array:
    return QStringLiteral("array");
  case Json::value_t::object:
    return QStringLiteral("object");
  case Json::value_t::binary:
    return QStringLiteral("binary");
  case Json::value_t::discarded:
    return QStringLiteral("discarded");
  }
  return QStringLiteral("unknown");
}

// Null becomes an empty text and a string loses its quotes, while arrays and objects become
// compact JSON. Callers that parse the result therefore treat null like "" unless they handle it
// first.
QString textForm(const Json& value) {
  switch (value.type()) {
  case Json::value_t::null:
    return {};
  case Json::value_t::string:
    return fromUtf8(value.get_ref<const std::string&>());
  case Json::value_t::boolean:
    return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  case Json::value_t::number_integer:
    return QString::number(value.get<std::int64_t>());
  case Json::value_t::number_unsigned:
    return QString::number(value.get<std::uint64_t>());
  default:
    // Floats keep their JSON form ("12.0", "1e+21"); invalid UTF-8 inside is replaced, not thrown.
    return fromUtf8(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
}

// The whole trimmed text must be a sign and ASCII digits, so "12.0" and "12a" give none. A number
// beyond 64 bits gives none too, unlike native JSON numbers, which the callers saturate.
std::optional<qint64> parseDecimalInt(QStringView text, bool allowPlus) {
  QStringView s = text::trimmedView(text);
  bool negative = false;
  if (!s.isEmpty() && (s.front() == u'-' || (allowPlus && s.front() == u'+'))) {
    negative = s.front() == u'-';
    s = s.sliced(1);
  }
  if (s.isEmpty()) return std::nullopt;
  // The negative side reaches one further: -9223372036854775808 is valid, but its magnitude does
  // not fit in qint64.
  const std::uint64_t limit = negative ? std::uint64_t(kMax) + 1 : std::uint64_t(kMax);
  std::uint64_t acc = 0;
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (u < u'0' || u > u'9') return std::nullopt;
    const std::uint64_t digit = u - u'0';
    // Tests acc * 10 + digit > limit without overflowing. For the positive limit
    // 9223372036854775807 and acc 922337203685477580, digit 7 allows up to 922337203685477580 and
    // passes, while digit 8 allows only 922337203685477579 and is refused.
    if (acc > (limit - digit) / 10) return std::nullopt;
    acc = acc * 10 + digit;
  }
  // The lowest value is returned directly, because its magnitude cannot be converted to qint64 and
  // then negated.
  if (negative) return acc == std::uint64_t(kMax) + 1 ? kMin : -qint64(acc);
  return qint64(acc);
}

// The number 12.9 is cut to 12, but the text "12.9" gives the fallback, since texts must be plain
// integers. Booleans, arrays and objects give the fallback too, as their text forms are no
// integers.
qint64 parseIntOr(const Json& value, qint64 fallback) {
  switch (value.type()) {
  case Json::value_t::null:
    return fallback;
  case Json::value_t::number_integer:
    return value.get<std::int64_t>();
  case Json::value_t::number_unsigned:
    return clampUnsigned(value.get<std::uint64_t>());
  case Json::value_t::number_float:
    return truncateFloat(value.get<double>()).value_or(fallback);
  default:
    return parseDecimalInt(textForm(value)).value_or(fallback);
  }
}

// Stricter than parseIntOr(): 12.0 gives 12, but 12.5 gives none instead of being cut, and a text
// with a leading plus is refused. Native numbers beyond the range still saturate.
std::optional<qint64> tryParseIntValue(const Json& value) {
  switch (value.type()) {
  case Json::value_t::null:
    return std::nullopt;
  case Json::value_t::number_integer:
    return value.get<std::int64_t>();
  case Json::value_t::number_unsigned:
    return clampUnsigned(value.get<std::uint64_t>());
  case Json::value_t::number_float: {
    const double d = value.get<double>();
    if (isWholeFloat(d)) return truncateFloat(d);
    return std::nullopt; // its text form ("1.5", "NaN") never matches an integer
  }
  default:
    return parseDecimalInt(textForm(value), /*allowPlus=*/false);
  }
}

// The error names the type, not the value: "abc" under the label "id" gives "id expects integer
// number, got string".
ReadResult<qint64> parseRequiredInt(const Json& value, const QString& label) {
  if (const auto n = tryParseIntValue(value)) return ReadResult<qint64>::success(*n);
  return ReadResult<qint64>::failure(label + QStringLiteral(" expects integer number, got ") +
                                     typeName(value));
}

ReadResult<qint64> parseStoredInt(const Json& value, const QString& label) {
  if (const auto n = tryParseIntValue(value)) return ReadResult<qint64>::success(*n);
  return ReadResult<qint64>::failure(label + QStringLiteral(" must be integer number"));
}

namespace {

// Any number but zero is true, while a text must be one of the listed words after trimming and
// lowercasing. So the number 2 is true and the text "2" is false; arrays and objects are false as
// well.
bool loose(const Json& value, bool acceptYes) {
  switch (value.type()) {
  case Json::value_t::null:
    return false;
  case Json::value_t::boolean:
    return value.get<bool>();
  case Json::value_t::number_integer:
    return value.get<std::int64_t>() != 0;
  case Json::value_t::number_unsigned:
    return value.get<std::uint64_t>() != 0;
  case Json::value_t::number_float:
    return value.get<double>() != 0.0;
  default: {
    const QString t = text::trimmed(textForm(value)).toLower();
    return t == u"true" || t == u"1" || (acceptYes && t == u"yes");
  }
  }
}

} // namespace

bool toBoolLoose(const Json& value) {
  return loose(value, false);
}

bool parseTruthy(const Json& value) {
  return loose(value, true);
}

QString trimmedOrEmpty(const Json& value) {
  return text::trimmed(textForm(value));
}

QString idText(const Json& value) {
  switch (value.type()) {
  case Json::value_t::null:
    return {};
  case Json::value_t::number_float: {
    const double d = value.get<double>();
    // Drops the fraction and the exponent, so an id sent as 12.0 gives the same "12" as the
    // integer, and 1e21 is written out in digits.
    if (isWholeFloat(d)) return QString::number(d, 'f', 0);
    return textForm(value);
  }
  default:
    return text::trimmed(textForm(value));
  }
}

std::optional<Json> asJsonMap(const Json& value) {
  if (value.is_object()) return value;
  return std::nullopt;
}

// Counts open brackets in one pass and stops at the first one beyond maxDepth: with a limit of 2,
// "[[],[]]" passes and "[[[" fails at its third bracket. Whether brackets match is left to the
// parser.
bool jsonNestingWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Takes an object as it is or a text that holds one. Everything else gives an empty object,
// including valid JSON of another kind such as the text "[1]", so callers can look up fields
// without a type check.
Json coercePayloadMap(const Json& value) {
  if (value.is_object()) return value;
  if (value.is_string()) {
    const std::string& raw = value.get_ref<const std::string&>();
    const QByteArray t = text::trimmed(fromUtf8(raw)).toUtf8();
    // The depth test comes before the parse, so a text nested too deeply costs one scan and builds
    // no tree.
    if (t.isEmpty() || !jsonNestingWithin(std::string_view(t.constData(), std::size_t(t.size()))))
      return Json::object();
    // With exceptions off, malformed text yields a discarded value, which is no object and falls
    // through to the empty result.
    Json decoded = Json::parse(t.constBegin(), t.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (decoded.is_object()) return decoded;
  }
  return Json::object();
}

// A missing key, an explicit null and a value that is no object all read as null. A found field is
// returned by reference into object, which must therefore outlive the result.
const Json& field(const Json& object, const char* key) {
  // Static, so that the reference returned for a missing field stays valid after the call.
  static const Json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

} // namespace yorb::json
