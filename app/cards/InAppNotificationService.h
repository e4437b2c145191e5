#pragma once

// InAppNotificationService: the one notification the root overlay shows over the pages (an
// approval request, a message of another session). show() makes it current for 6 s; dismiss()
// takes it away at once. Nothing is queued: a newer notification replaces the current one and
// gets its own 6 s.

#include "core/async/TimerSource.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <optional>

namespace yorb::cards {

struct InAppNotification {
  QString sessionId;
  QString messageId;
  QString title;
  QString body;
  // The kind of session, as the chat route takes it.
  QString sessionType;

  bool operator==(const InAppNotification&) const = default;
};

inline constexpr int kInAppNotificationMs = 6000;

class InAppNotificationService : public QObject {
  Q_OBJECT
public:
  explicit InAppNotificationService(QObject* parent = nullptr)
      : InAppNotificationService(core::TimerSource::system(), parent) {}
  explicit InAppNotificationService(core::TimerSource& timers, QObject* parent = nullptr)
      : QObject(parent), timers_(timers) {}

  // None while no banner is due.
  std::optional<InAppNotification> current() const { return current_.value(); }
  QBindable<std::optional<InAppNotification>> bindableCurrent() { return &current_; }

  void show(const InAppNotification& notification);
  void dismiss();

private:
  core::TimerSource& timers_;
  QProperty<std::optional<InAppNotification>> current_;
  quint64 generation_ = 0; // the show whose timer may still clear
};

} // namespace yorb::cards
