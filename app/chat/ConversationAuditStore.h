#pragma once

// ConversationAuditStore: the per-user, per-agent turn audit switches, one process-wide store (the
// first chat that needs it registers it). Each switch is an observable created off on first use;
// its stored value is loaded once per key from the profile's preference store. Every write of a
// key raises the key's write count first, and a load applies what it read only when the count is
// still the one it started with, so a choice the user made while the load ran is never undone.
// Writes of one key reach the store in the order the switch was flipped.

#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {
class Preferences;
class ServiceRegistry;
} // namespace yorb::core

namespace yorb::chat {

class ConversationAuditStore : public QObject {
  Q_OBJECT
public:
  using PreferencesSource = std::function<std::shared_ptr<core::Preferences>()>;
  using PreferencesOpener = std::function<core::Task<std::shared_ptr<core::Preferences>>()>;

  // Empty: the profile's preference store.
  explicit ConversationAuditStore(PreferencesSource preferences = {}, QObject* parent = nullptr);
  // A store whose preference store opens asynchronously.
  static std::unique_ptr<ConversationAuditStore> opening(PreferencesOpener opener);

  // The registered store, or a new permanent one registered now.
  static ConversationAuditStore& in(core::ServiceRegistry& registry);

  // "conversation_audit_enabled" + "." + the URI-encoded trimmed user id + "." + the URI-encoded
  // trimmed agent id; none when either id is empty.
  static std::optional<QString> preferenceKey(const QString& agentId, const QString& userId);

  // The switch of the pair (created off, its stored value loaded on first use); without a key the
  // shared fallback switch, which stays off.
  core::Observable<bool>& observeEnabled(const QString& agentId, const QString& userId);
  // The switch's value once its pending load is done; false when no key can be formed.
  core::Task<bool> isEnabled(QString agentId, QString userId);
  // Sets the switch at once and stores it after the key's earlier writes; without a key the
  // fallback switch goes off.
  core::Task<void> setEnabled(QString agentId, QString userId, bool enabled);
  // Waits for the key's pending load, then writes the inverse of the switch.
  core::Task<void> toggleEnabled(QString agentId, QString userId);

  // The writes of the key started so far (0 when none).
  qint64 writeCount(const QString& key) const { return writeCounts_.value(key); }
  // The one-time load of a key: the stored value reaches the switch only when one is stored and
  // the key's write count is still `writeCountAtStart`.
  core::Task<void> load(QString key, std::shared_ptr<core::Observable<bool>> value,
                        qint64 writeCountAtStart);

private:
  explicit ConversationAuditStore(PreferencesOpener opener, QObject* parent);
  std::shared_ptr<core::Observable<bool>> switchOf(const QString& key);
  void startLoad(const QString& key, const std::shared_ptr<core::Observable<bool>>& value);
  core::Task<void> store(QString key, QString agentId, bool enabled, core::Task<void> previous);

  PreferencesOpener opener_;
  QHash<QString, std::shared_ptr<core::Observable<bool>>> switches_;
  QSet<QString> startedKeys_;
  QHash<QString, core::Task<void>> pendingLoads_;
  QHash<QString, core::Task<void>> pendingWrites_;
  QHash<QString, qint64> pendingWriteNumbers_;
  QHash<QString, qint64> writeCounts_;
  core::Observable<bool> fallback_{false};
};

} // namespace yorb::chat
