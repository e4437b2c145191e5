#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::im {

// The wire's session type: 2 or "group" gives "group", anything else "private".
QString sessionTypeFromWire(const nlohmann::json& value);

// The text trimmed and lower-cased when it is "group" or "private", else the fallback unchanged.
QString normalizeSessionType(const QString& type,
                             const QString& fallback = QStringLiteral("private"));

// The trimmed new text when it is non-empty and differs from the trimmed old one, else "".
// With a session id as the old text, a title that only repeats the id is no title.
QString changedTextOrEmpty(const QString& oldText, const QString& newText);

} // namespace yorb::im
