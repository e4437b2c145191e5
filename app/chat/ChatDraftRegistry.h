#pragma once

// The sessions that have a text draft, for the whole process: the conversation list shows a
// draft badge for them and follows the revision, which grows by one at every change of the set.

#include "core/state/Observable.h"

#include <QSet>
#include <QString>

namespace yorb::chat {

class ChatDraftRegistry {
public:
  static ChatDraftRegistry& instance();

  // Adds or removes the trimmed id; an empty id changes nothing.
  void setHasDraft(bool hasDraft, const QString& sessionId);
  // The whole set at once (the user changed); one revision step when it differs.
  void replaceAll(const QSet<QString>& sessionIds);
  // The outcome of a scan of the stored drafts: the ids are added, after emptying the set when
  // `replace` (another user's drafts were there); always one revision step.
  void applyScan(const QSet<QString>& sessionIds, bool replace);
  bool hasDraft(const QString& sessionId) const;
  const QSet<QString>& sessionIds() const { return sessionIds_; }
  qint64 revision() const { return revision_.value(); }
  QBindable<qint64> bindableRevision() { return &revision_; }

private:
  QSet<QString> sessionIds_;
  core::Observable<qint64> revision_{0};
};

} // namespace yorb::chat
