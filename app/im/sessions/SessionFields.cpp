/*
 * Normalises session types, stored integers and changed titles, with a defined result for missing
 * or unknown values.
 */
#include "im/sessions/SessionFields.h"

#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::im {

QString sessionTypeFromWire(const nlohmann::json& value) {
  const qint64 n = json::toIntLoose(value);
  if (n == 2) return QStringLiteral("group");
  if (n == 1) return QStringLiteral("private");
  // Reached by values that are neither 1 nor 2: " GROUP " gives "group", while 3 or null gives
  // "private".
  return json::trimmedOrEmpty(value).toLower() == u"group" ? QStringLiteral("group")
                                                           : QStringLiteral("private");
}

json::ReadResult<qint64> storedIntOrZero(const nlohmann::json& row, const char* key,
                                         const QString& label) {
  const nlohmann::json& v = json::field(row, key);
  // NULL is a valid 0; a value that is present but malformed remains an error carrying the label.
  if (v.is_null()) return json::ReadResult<qint64>::success(0);
  return json::parseStoredInt(v, label);
}

QString normalizeSessionType(const QString& type, const QString& fallback) {
  const QString t = text::trimmed(type).toLower();
  return t == u"group" || t == u"private" ? t : fallback;
}

QString changedTextOrEmpty(const QString& oldText, const QString& newText) {
  const QString next = text::trimmed(newText);
  // With the old text "s1", a new " s1 " gives "".
  if (next.isEmpty() || next == text::trimmed(oldText)) return {};
  return next;
}

} // namespace yorb::im
