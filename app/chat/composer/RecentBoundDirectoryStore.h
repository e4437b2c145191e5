#pragma once

// The working directories the user bound to agent sessions through open-session cards, newest
// first (at most 30), so the card can offer them again for the same agent or for other agents on
// the same host. Kept in the preferences under "chat_recent_bind_directories".

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace yorb::core {
class Preferences;
}

namespace yorb::chat {

struct RecentBoundDirectory {
  QString path;
  QString agentId;
  QString hostname;
  qint64 updatedAtMs = 0;

  bool operator==(const RecentBoundDirectory&) const = default;
};

class RecentBoundDirectoryStore {
public:
  using PreferencesSource = std::function<std::shared_ptr<core::Preferences>()>;
  using Clock = std::function<qint64()>;

  static constexpr int kMaxEntries = 30;
  static constexpr int kMaxSuggestions = 10;

  // The process-wide store over the application's preferences.
  static RecentBoundDirectoryStore& instance();
  RecentBoundDirectoryStore(PreferencesSource preferences, Clock clock);

  void remember(const QString& agentId, const QString& hostname, const QString& path);
  // The agent's own entries first, then other agents' entries on the same host; no path twice.
  QList<RecentBoundDirectory> listFor(const QString& agentId, const QString& hostname) const;
  // A missing, unreadable or mistyped list reads as empty.
  QList<RecentBoundDirectory> load() const;
  void save(const QList<RecentBoundDirectory>& entries) const;

  // The path trimmed, without trailing "/" and "\" (a lone separator stays).
  static QString normalizedPath(const QString& path);

private:
  PreferencesSource preferences_;
  Clock clock_;
};

// Trimmed, then "/" and "\\" dropped from the end while more than one character is left.
inline QString trimTrailingPathSeparators(const QString& path) {
  return RecentBoundDirectoryStore::normalizedPath(path);
}

} // namespace yorb::chat
