#pragma once

#include <QString>
#include <QStringView>

#include "core/json/JsonReaders.h"

#include <nlohmann/json.hpp>

#include <optional>

// Lenient readers of card payload values (ordered JSON, so that payload key order survives);
// they never throw.
namespace yorb::cards {

using CardJson = nlohmann::ordered_json;

// The value's text form, trimmed: a text as it is, a number or boolean in its usual form,
// objects and lists as their JSON text; null (or no value) is the empty text.
QString cardJsonText(const CardJson* value);
QString cardJsonText(const CardJson& value);

// The integer rule: an integer as it is; another number truncated toward zero; a text trimmed and
// read as a decimal integer with an optional sign; anything else (or out of range) is none.
std::optional<qint64> parseOptionalInt(const CardJson* value);
std::optional<qint64> parseOptionalInt(const CardJson& value);

// A trimmed decimal integer with an optional sign; none on anything else or on overflow.
using json::parseDecimalInt;

// Parses JSON from outside; none on a syntax error, and on nesting so deep that walking the
// value could exhaust the stack.
std::optional<CardJson> parseCardJson(const QString& text);

// The member `key` of an object, or null when it is absent or `object` is no object.
const CardJson* cardJsonField(const CardJson& object, const char* key);

} // namespace yorb::cards
