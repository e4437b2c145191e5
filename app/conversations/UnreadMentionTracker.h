#pragma once

// UnreadMentionTracker: which sessions with unread messages hold a message that mentions the
// signed-in user. The session list carries only counts, so the tracker searches the newest stored
// messages of those sessions, once per state of a session (its signature), in the background, and
// keeps the answer until the state changes. Sessions without unread messages are false without a
// search.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "records/SessionModel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace yorb::conversations {

class UnreadMentionTracker : public QObject {
  Q_OBJECT
public:
  // Session id -> unread count, and the user id: the sessions that mention the user.
  using Resolver =
      std::function<core::Task<core::Outcome<QSet<QString>>>(QMap<QString, qint64>, QString)>;

  // `currentUserId` gives the signed-in (or open database) user; `changed` runs when an answer
  // changed a flag, so the owner rebuilds its tiles.
  UnreadMentionTracker(std::function<QString()> currentUserId, Resolver resolver,
                       std::function<void()> changed, QObject* parent = nullptr);

  // Brings the state up to date with the list and starts a resolution when needed; returns at
  // once.
  void update(const QList<im::SessionModel>& sessions);
  bool hasMention(const QString& sessionId) const;
  // Forgets every session not in the set (all of them for an empty set).
  void retainSessions(const QSet<QString>& sessionIds);
  void clear();
  QString currentUserId() const;

  // "<user>|<unread_count>|<last_message_time>|<updated_at>".
  static QString signatureOf(const QString& userId, const im::SessionModel& session);

private:
  struct Entry {
    qint64 unreadCount = 0;
    QString signature;
  };
  core::Task<void> resolve(QHash<QString, Entry> batch, QString userId);

  std::function<QString()> currentUserId_;
  Resolver resolver_;
  std::function<void()> changed_;
  QHash<QString, bool> mentionFlags_;
  QHash<QString, QString> seenSignatures_;
  QHash<QString, QString> pendingSignatures_;
};

} // namespace yorb::conversations
