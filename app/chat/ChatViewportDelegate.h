#pragma once

// The chat's lifecycle bodies and its window insets: reading the route at onInit, the entry
// sequence and the observers installed at onReady, what settles after the message list changed,
// the close, and the bottom view inset and keyboard height the composer keeps free.

#include "core/views/SessionMember.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::chat {

class ChatController;

class ChatViewportDelegate {
public:
  explicit ChatViewportDelegate(ChatController& controller) : c_(controller) {}

  void onInit();
  void onReady();
  void runEntrySequence();
  void onClose();

  // The route's argument text when it is not blank, else its parameter's, else the default;
  // untrimmed.
  QString routeValue(const QString& key, const QString& fallback = {}) const;
  QList<core::SessionMember> parseInitialAvatarMembers() const;

  // After the open message list has been quiet for 80 ms.
  void onMessagesSettled();
  void scrollIfFollowing();
  void syncHasMoreOlder();
  // Drops the session's agent run state when a newer message than its trigger arrived more than
  // 4999 ms after the state's last update.
  void dropStaleAgentRun();

  double measureViewInset() const;
  void onWindowMetricsChanged();
  void onKeyboardHeightChanged(double height);

  qint64 wheelScrollGeneration() const { return wheelScrollGeneration_; }

private:
  void installWorkers();
  void resetViewport();

  ChatController& c_;
  qint64 wheelScrollGeneration_ = 0;
};

// Milliseconds for a time stamp that may be in seconds (any positive value below 10^10).
qint64 normalizeEpochMs(qint64 value);
// The stale-run test on its own: the run's trigger and update time against the newest message.
bool isStaleAgentRun(const nlohmann::json& runState, const QString& newestMsgId,
                     qint64 newestCreatedAt);

} // namespace yorb::chat
