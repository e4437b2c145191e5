/*
 * Keeps the list of recently bound directories as one JSON array in a single preference. Nothing
 * is cached: remember loads the whole list, changes it and saves it back, and listFor loads it
 * afresh for each call. Newest first is kept by the position in the array, not by sorting on the
 * timestamp.
 */
#include "chat/composer/RecentBoundDirectoryStore.h"

#include "core/prefs/PreferenceStoreWarning.h"
#include "core/prefs/Preferences.h"

#include <QDateTime>
#include <QSet>

#include <nlohmann/json.hpp>

namespace yorb::chat {

namespace {

using Json = nlohmann::json;

const QString kKey = QStringLiteral("chat_recent_bind_directories");

// A text field trimmed; a missing one is empty. A value of another type makes the whole read
// fail (nullopt), as the list is then not ours.
std::optional<QString> textOf(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return QString();
  if (!it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace

// Built on the first call. The preferences are opened through the source at each load and save,
// not here.
RecentBoundDirectoryStore& RecentBoundDirectoryStore::instance() {
  static RecentBoundDirectoryStore store(
      [] { return core::openPreferencesOrWarnOnce(QStringLiteral("recent bound directories")); },
      [] { return QDateTime::currentMSecsSinceEpoch(); });
  return store;
}

RecentBoundDirectoryStore::RecentBoundDirectoryStore(PreferencesSource preferences, Clock clock)
    : preferences_(std::move(preferences)), clock_(std::move(clock)) {}

// Both kinds of separator are dropped, in any mix, so that spellings of one directory compare
// equal: " /srv/app// " becomes "/srv/app", and "//" becomes "/".
QString RecentBoundDirectoryStore::normalizedPath(const QString& path) {
  QString p = path.trimmed();
  while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
    p.chop(1);
  return p;
}

QList<RecentBoundDirectory> RecentBoundDirectoryStore::load() const {
  const std::shared_ptr<core::Preferences> store = preferences_ ? preferences_() : nullptr;
  if (!store) return {};
  const QString text = store->getString(kKey).value_or(QString());
  if (text.isEmpty()) return {};
  // With exceptions turned off, broken JSON yields a discarded value, which is not an array and so
  // reads as an empty list.
  const Json list = Json::parse(text.toStdString(), nullptr, false);
  if (!list.is_array()) return {};
  QList<RecentBoundDirectory> entries;
  for (const Json& element : list) {
    if (!element.is_object()) continue;
    const std::optional<QString> path = textOf(element, "path");
    const std::optional<QString> agent = textOf(element, "agent_id");
    const std::optional<QString> host = textOf(element, "hostname");
    // One field of the wrong type discards the whole list, entries already read included, whereas
    // an entry without a path is only skipped.
    if (!path || !agent || !host) return {};
    if (path->isEmpty()) continue;
    const auto at = element.find("updated_at_ms");
    // A missing or non-integer time reads as 0 and does not cost the entry.
    const qint64 updated =
        at != element.end() && at->is_number_integer() ? at->get<qint64>() : qint64(0);
    entries.append({*path, *agent, *host, updated});
  }
  return entries;
}

void RecentBoundDirectoryStore::save(const QList<RecentBoundDirectory>& entries) const {
  const std::shared_ptr<core::Preferences> store = preferences_ ? preferences_() : nullptr;
  // Without preferences the list is silently not kept.
  if (!store) return;
  // The ordered variant writes the fields in the order given here; plain nlohmann::json would sort
  // them by name.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RecentBoundDirectory& e : entries)
    list.push_back({{"path", e.path.toStdString()},
                    {"agent_id", e.agentId.toStdString()},
                    {"hostname", e.hostname.toStdString()},
                    {"updated_at_ms", e.updatedAtMs}});
  store->setString(kKey, QString::fromStdString(list.dump()));
}

void RecentBoundDirectoryStore::remember(const QString& agentId, const QString& hostname,
                                         const QString& path) {
  const QString normalized = normalizedPath(path);
  if (normalized.isEmpty()) return;
  const QString agent = agentId.trimmed();
  QList<RecentBoundDirectory> entries = load();
  // Removing the old entry before prepending moves a repeated binding to the front instead of
  // listing it twice. The hostname is not compared, so the new one replaces the old.
  entries.removeIf(
      [&](const RecentBoundDirectory& e) { return e.path == normalized && e.agentId == agent; });
  entries.prepend({normalized, agent, hostname.trimmed(), clock_ ? clock_() : 0});
  // The oldest entries are at the end, so with 30 stored a new one makes 31 and the last is cut.
  if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
  save(entries);
}

// Two passes put the agent's own directories ahead of newer ones from its host. With stored [B:/x,
// A:/y, A:/x] on one host, agent A gets A:/y and A:/x; B:/x is dropped as a repeated path.
QList<RecentBoundDirectory> RecentBoundDirectoryStore::listFor(const QString& agentId,
                                                               const QString& hostname) const {
  const QString agent = agentId.trimmed();
  const QString host = hostname.trimmed();
  const QList<RecentBoundDirectory> entries = load();
  QList<RecentBoundDirectory> taken;
  QSet<QString> paths;
  const auto take = [&](const RecentBoundDirectory& e) {
    if (taken.size() >= kMaxSuggestions || paths.contains(e.path)) return;
    paths.insert(e.path);
    taken.append(e);
  };
  for (const RecentBoundDirectory& e : entries)
    if (e.agentId == agent) take(e);
  // An empty host is left out, or it would match each entry saved without a hostname.
  if (!host.isEmpty())
    for (const RecentBoundDirectory& e : entries)
      if (e.agentId != agent && e.hostname == host) take(e);
  return taken;
}

} // namespace yorb::chat
