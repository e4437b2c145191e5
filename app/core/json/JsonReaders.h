#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

// Lenient readers for values that arrive as JSON from the service, the store or stored files.
// None of them throws: a value of the wrong shape gives the documented fallback, and the strict
// readers give a ReadResult carrying the error text.
namespace yorb::json {

using Json = nlohmann::json;

// A value, or the error text of why it could not be read.
template <typename T> struct ReadResult {
  std::optional<T> value;
  QString error;

  static ReadResult success(T v) { return {std::move(v), {}}; }
  static ReadResult failure(QString message) { return {std::nullopt, std::move(message)}; }
  bool ok() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

// Our name for a value's type in error texts: "null", "boolean", "integer" (signed or unsigned),
// "float", "string", "array", "object" (also "binary" and "discarded", which parsing never yields).
QString typeName(const Json& value);

// The value as text: a string as is, a boolean "true"/"false", a number in its JSON form (a float
// keeps its point, 12.0 is "12.0"), arrays and objects as compact JSON, null as the empty text.
QString textForm(const Json& value);

// Optional sign ("+" only when allowPlus), ASCII digits only, the whole value within 64 bits.
// Surrounding white space is trimmed first.
std::optional<qint64> parseDecimalInt(QStringView text, bool allowPlus = true);

// An integer as is (an unsigned one above the 64-bit range is clamped), another number with its
// fraction dropped toward zero and clamped to 64 bits, text (and any other value through its text
// form) as a trimmed decimal integer with optional "+"/"-". Null, unparsable text and text whose
// number does not fit in 64 bits give the fallback. "12.5" is not an integer; the number 12.5
// is 12.
qint64 parseIntOr(const Json& value, qint64 fallback);

// parseIntOr with 0; the one rule behind all the integer readers below.
inline qint64 toIntLoose(const Json& value) {
  return parseIntOr(value, 0);
}
inline qint64 parseIntLoose(const Json& value) {
  return parseIntOr(value, 0);
}
inline qint64 toIntOrZero(const Json& value) {
  return parseIntOr(value, 0);
}
inline qint64 asIntLoose(const Json& value) {
  return parseIntOr(value, 0);
}

// Stricter than toIntLoose: no "+", and a float with a fraction is taken by its text ("1.5"), so
// it gives none instead of being truncated. Null, booleans ("true") and "" give none as well.
std::optional<qint64> tryParseIntValue(const Json& value);

// tryParseIntValue, failing with label + " expects integer number, got " + typeName.
ReadResult<qint64> parseRequiredInt(const Json& value, const QString& label);
// parseRequiredInt, failing instead with label + " must be integer number".
ReadResult<qint64> parseStoredInt(const Json& value, const QString& label);

// A boolean as is, a number when not 0, otherwise the trimmed lower-cased text form is "true" or
// "1"; null gives false.
bool toBoolLoose(const Json& value);
inline bool asBoolLoose(const Json& value) {
  return toBoolLoose(value);
}
inline bool parseLooseBool(const Json& value) {
  return toBoolLoose(value);
}

// toBoolLoose that also takes "yes" (the account and sign-in replies use it).
bool parseTruthy(const Json& value);

// A time in seconds (1..9999999999) scaled to milliseconds; other values unchanged.
constexpr qint64 normalizeEpochMillis(qint64 n) {
  return n >= 1 && n <= 9999999999LL ? n * 1000 : n;
}

// The text form, trimmed; null gives "".
QString trimmedOrEmpty(const Json& value);

// An id from a value that may be text or a number: text trimmed, an integer or a whole float as its
// decimal integer text (12.0 gives "12"), anything else as its text form trimmed; null gives "".
QString idText(const Json& value);

// The value when it is an object, else none.
std::optional<Json> asJsonMap(const Json& value);

// Deeper than any data the service or the store holds. Copying and writing out a JSON value
// recurse once per level, so text nested deeper is read as malformed rather than decoded.
inline constexpr int kMaxJsonTextDepth = 256;

// Whether the brackets of JSON text (outside its strings) nest at most `maxDepth` deep.
bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonTextDepth);

// An object as is; text holding a JSON object decoded; anything else (an array in text, text that
// is not JSON or nests too deep, blank text, a number) the empty object.
Json coercePayloadMap(const Json& value);

// The value under `key` of an object, or null when the value is no object or lacks the key
// (plain operator[] on a const json asserts on a missing key).
const Json& field(const Json& object, const char* key);

} // namespace yorb::json
