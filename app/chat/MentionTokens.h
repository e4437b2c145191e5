#pragma once

// Mention tokens in message texts: "@" followed by decimal digits, with no ASCII letter, digit or
// "_" right before the "@" or right after the digits.

#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::chat {

// The ids of the tokens in order of appearance, each once.
QStringList mentionTokenIds(const QString& text);

// Shows each token whose id has a display name (other than the id) as "@" + that name; a name the
// sender typed right after the token (one of the id's candidate names, the longest first,
// followed by the end of a name) is taken up so it shows once. Unknown ids stay as typed.
QString replaceMentionTokens(const QString& text,
                             const std::function<QStringList(const QString& id)>& candidateNamesOf,
                             const std::function<QString(const QString& id)>& displayNameOf);

} // namespace yorb::chat
