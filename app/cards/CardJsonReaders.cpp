/*
 * Parses card JSON and reads its fields leniently: a missing key, an unsuitable type or an integer
 * out of range gives empty text or no value instead of an error. The field lookup returns a
 * pointer that may be null, and the text and integer readers accept it as it is, so lookups need
 * no check in between.
 */
#include "cards/CardJsonReaders.h"

#include "core/json/JsonReaders.h"

#include "core/text/TextTrim.h"

#include <cmath>
#include <limits>

namespace yorb::cards {

namespace {

// Deeper than any payload the service or an agent sends; the reader, copies and dumps of
// nlohmann values recurse per level.
constexpr int maxJsonDepth = 64;

} // namespace

QString cardJsonText(const CardJson* value) {
  if (!value) return {};
  switch (value->type()) {
  case CardJson::value_t::null:
  case CardJson::value_t::discarded:
  case CardJson::value_t::binary:
    return {};
  case CardJson::value_t::string:
    return text::trimmed(QString::fromStdString(value->get_ref<const std::string&>()));
  case CardJson::value_t::boolean:
    return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  case CardJson::value_t::number_integer:
    return QString::number(value->get<std::int64_t>());
  case CardJson::value_t::number_unsigned:
    return QString::number(value->get<std::uint64_t>());
  // Floats, arrays and objects become compact JSON. The replace handler substitutes invalid UTF-8,
  // on which the default handler would throw.
  default:
    return text::trimmed(
        QString::fromStdString(value->dump(-1, ' ', false, CardJson::error_handler_t::replace)));
  }
}

QString cardJsonText(const CardJson& value) {
  return cardJsonText(&value);
}

std::optional<qint64> parseOptionalInt(const CardJson* value) {
  if (!value) return std::nullopt;
  switch (value->type()) {
  case CardJson::value_t::number_integer:
    return value->get<std::int64_t>();
  case CardJson::value_t::number_unsigned: {
    const auto u = value->get<std::uint64_t>();
    // A larger value would turn negative in the cast below.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return static_cast<qint64>(u);
  }
  case CardJson::value_t::number_float: {
    // Drops the fraction towards zero: 3.9 gives 3 and -3.9 gives -3.
    const double t = std::trunc(value->get<double>());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0)
      return std::nullopt;
    return static_cast<qint64>(t);
  }
  case CardJson::value_t::string:
    return parseDecimalInt(QString::fromStdString(value->get_ref<const std::string&>()));
  default:
    return std::nullopt;
  }
}

std::optional<qint64> parseOptionalInt(const CardJson& value) {
  return parseOptionalInt(&value);
}

std::optional<CardJson> parseCardJson(const QString& text) {
  const std::string utf8 = text.toStdString();
  // Checked on the raw text, so that the recursive parser never sees nesting beyond the limit.
  if (!json::jsonNestingWithin(utf8, maxJsonDepth)) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value.
  CardJson v = CardJson::parse(utf8, nullptr, false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

// The pointer refers into `object` and must not outlive it. A key that holds JSON null gives a
// pointer to that null, not nullptr.
const CardJson* cardJsonField(const CardJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

} // namespace yorb::cards
