#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::contacts {

// The group actions the service reports as system events.
bool isGroupSystemAction(const QString& action);

// The translation key of the event line for an action; empty for "rename", "nickname" and any
// action that has no line of its own.
QString groupSystemEventKey(const QString& action);

// The translated event line for an action (through `translate`, key → text), or "".
QString groupSystemEventText(const QString& action,
                             const std::function<QString(const QString& key)>& translate);

// Trimmed texts without empties and without case-insensitive repeats, each in its first form.
QStringList uniqueTrimmedIds(const QStringList& ids);

} // namespace yorb::contacts
