#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace yorb::richtext {

// The reply text of an agent reply that arrived as JSON: a string as it is, the parts of a list
// joined, or the text under the first reply key of an object ("text", "content", "message", ...).
QString extractReplyText(const nlohmann::ordered_json& value);
QString extractReplyText(const nlohmann::json& value);

// Joins reply parts, putting a closing fence that arrives as its own part on its own line.
QString joinReplyParts(const QStringList& parts);

// True when `part`, appended to `soFar`, would glue a fence marker that closes the open fenced
// block of `soFar` onto its last line.
bool needsFenceBreak(QStringView soFar, QStringView part);

// The key text of a message: the reply text when the message is JSON holding one, else the
// message text unchanged.
QString unwrapJsonReplyText(const QString& text);

} // namespace yorb::richtext
