#pragma once

// The counts behind the home shell's badges: unread messages (muted sessions counted or not) and
// friend requests not yet handled. The application registers ServiceHomeBadges, which reads the
// chat and friend services; a shell without a registered source counts 0 everywhere.

#include <QObject>

namespace yorb::startup {

class HomeBadgeSource : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The sum of the sessions' unread counts, muted sessions only with `includeMuted`.
  virtual qint64 sumUnreadCounts(bool includeMuted) const = 0;
  // Friend requests whose status is 0.
  virtual int pendingFriendRequestCount() const = 0;

Q_SIGNALS:
  void changed();
};

} // namespace yorb::startup
