#pragma once

#include "core/json/JsonReaders.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::im {

// The wire's session type: 2 or "group" gives "group", anything else "private".
QString sessionTypeFromWire(const nlohmann::json& value);

// A stored integer column of a row read strictly (parseStoredInt with the label); a missing or
// NULL value is 0.
json::ReadResult<qint64> storedIntOrZero(const nlohmann::json& row, const char* key,
                                         const QString& label);

// The text trimmed and lower-cased when it is "group" or "private", else the fallback unchanged.
QString normalizeSessionType(const QString& type,
                             const QString& fallback = QStringLiteral("private"));

// The trimmed new text when it is non-empty and differs from the trimmed old one, else "".
// With a session id as the old text, a title that only repeats the id is no title.
QString changedTextOrEmpty(const QString& oldText, const QString& newText);

} // namespace yorb::im
