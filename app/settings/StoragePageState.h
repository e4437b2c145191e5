#pragma once

// What the storage page shows and runs: the row counts of the user's database and the two
// clean-ups. The steps are hooks so that the order of a clean-up can be checked without the real
// services; `forRegistry` fills them from the store and the registered services.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "store/LocalDb.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::settings {

struct StorageCleanupSteps {
  std::function<core::Task<core::Outcome<store::LocalDbCounts>>()> tableCounts;
  std::function<std::optional<QString>()> activeUserId;
  std::function<void()> clearImageCache;
  std::function<core::Task<core::Outcome<bool>>()> recreateSchema;
  // Each of these is absent when its service is not registered.
  std::function<core::Task<void>()> resetChatForLogout;
  std::function<core::Task<core::Outcome<bool>>(QString)> switchUser;
  std::function<core::Task<core::Outcome<void>>()> reloadUserState;
  // The reset disconnected the chat socket; the user stays signed in, so it connects again.
  std::function<core::Task<void>()> reconnectChat;
  std::function<void()> resetFriends;
  std::function<core::Task<void>()> loadFriends;
  std::function<core::Task<void>()> loadFriendRequests;
  std::function<void()> resetAgents;
  std::function<core::Task<void>()> refreshAgents;

  static StorageCleanupSteps forRegistry(core::ServiceRegistry& registry);
};

class StoragePageState : public QObject {
  Q_OBJECT
public:
  explicit StoragePageState(StorageCleanupSteps steps, QObject* parent = nullptr);

  const store::LocalDbCounts& summary() const { return summary_; }
  bool loading() const { return loading_; }
  bool busy() const { return busy_; }

  core::Task<void> loadSummary();
  core::Task<void> clearImages();
  core::Task<void> clearLocal();

Q_SIGNALS:
  void changed();

private:
  void setBusy(bool busy);
  // A failed step ends the clean-up: busy is cleared and the failure shown.
  void fail(const QString& step, const QString& detail);

  StorageCleanupSteps steps_;
  store::LocalDbCounts summary_;
  bool loading_ = true;
  bool busy_ = false;
};

} // namespace yorb::settings
