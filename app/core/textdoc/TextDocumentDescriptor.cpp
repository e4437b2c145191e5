/*
 * Checks and converts the loosely typed maps of the channel into document structs.
 * parseTextDocumentMap() takes the outer map with the bytes and leaves the inner one to
 * parseTextDocumentDescriptor(). Types are compared exactly before any conversion, because
 * QVariant would otherwise turn a number into a string without complaint. A result of nullopt
 * rejects the whole map.
 */
#include "core/textdoc/TextDocumentDescriptor.h"

#include <algorithm>
#include <cmath>

namespace yorb::core {

namespace {

bool isText(const QVariant& v) {
  return v.metaType().id() == QMetaType::QString;
}

bool isNumber(const QVariant& v) {
  switch (v.metaType().id()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::Short:
  case QMetaType::UShort:
    return true;
  default:
    return false;
  }
}

// Absent and null values count as not given.
bool given(const QVariantMap& map, const char* key) {
  const auto found = map.constFind(QString::fromLatin1(key));
  return found != map.constEnd() && found->isValid() && !found->isNull();
}

// Gives nullopt for an absent or null value, and for NaN or infinity. The value passes through a
// double, so whole numbers are exact up to 2^53.
std::optional<qint64> numberAt(const QVariantMap& map, const char* key) {
  if (!given(map, key)) return std::nullopt;
  const double value = map.value(QString::fromLatin1(key)).toDouble();
  if (!std::isfinite(value)) return std::nullopt;
  // Clamped: a double beyond the 64-bit range has no integer conversion.
  return qint64(std::clamp(value, -9.2e18, 9.2e18));
}

bool isMap(const QVariant& v) {
  return v.metaType().id() == QMetaType::QVariantMap;
}

} // namespace

// A wrong type under one of the five checked keys rejects the map, so a handle of 5 fails, while a
// missing handle keeps the struct's default.
std::optional<TextDocumentDescriptor> parseTextDocumentDescriptor(const QVariant& value) {
  if (!isMap(value)) return std::nullopt;
  const QVariantMap map = value.toMap();
  for (const char* key : {"handle", "displayName", "source"})
    if (given(map, key) && !isText(map.value(QString::fromLatin1(key)))) return std::nullopt;
  for (const char* key : {"byteLength", "modifiedAt"})
    if (given(map, key) && !isNumber(map.value(QString::fromLatin1(key)))) return std::nullopt;
  TextDocumentDescriptor d;
  // An unknown source name falls back to importedCopy instead of rejecting the document.
  if (given(map, "source"))
    d.source = enumFromName<TextDocumentSource>(map.value(QStringLiteral("source")).toString())
                   .value_or(TextDocumentSource::importedCopy);
  if (given(map, "handle")) d.handle = map.value(QStringLiteral("handle")).toString();
  if (given(map, "displayName"))
    d.displayName = map.value(QStringLiteral("displayName")).toString();
  if (given(map, "mimeType")) d.mimeType = map.value(QStringLiteral("mimeType")).toString();
  const QVariant canWrite = map.value(QStringLiteral("canWrite"));
  // Only a real boolean true grants writing; a 1 or "true" reads as false.
  d.canWrite = canWrite.metaType().id() == QMetaType::Bool && canWrite.toBool();
  d.byteLength = numberAt(map, "byteLength");
  d.modifiedAt = numberAt(map, "modifiedAt");
  return d;
}

// Both parts are required, and the bytes must be a QByteArray. An empty handle is accepted here;
// TextDocumentChannel::handleDocumentMap() drops such a document.
std::optional<TextDocumentArrival> parseTextDocumentMap(const QVariant& value) {
  if (!isMap(value)) return std::nullopt;
  const QVariantMap map = value.toMap();
  const QVariant descriptor = map.value(QStringLiteral("descriptor"));
  const QVariant bytes = map.value(QStringLiteral("bytes"));
  if (!isMap(descriptor) || bytes.metaType().id() != QMetaType::QByteArray) return std::nullopt;
  std::optional<TextDocumentDescriptor> parsed = parseTextDocumentDescriptor(descriptor);
  if (!parsed) return std::nullopt;
  return TextDocumentArrival{bytes.toByteArray(), std::move(*parsed)};
}

} // namespace yorb::core
