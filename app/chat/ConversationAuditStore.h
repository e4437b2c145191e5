#pragma once

// ConversationAuditStore: the per-user, per-agent turn audit switches, one process-wide store (the
// first chat that needs it registers it). Each switch is an observable created off on first use;
// its stored value is loaded once per key from the profile's preference store.

#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QHash>
#include <QObject>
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

  // Empty: the profile's preference store.
  explicit ConversationAuditStore(PreferencesSource preferences = {}, QObject* parent = nullptr);

  // The registered store, or a new permanent one registered now.
  static ConversationAuditStore& in(core::ServiceRegistry& registry);

  // "conversation_audit_enabled" + "." + the URI-encoded trimmed user id + "." + the URI-encoded
  // trimmed agent id; none when either id is empty.
  static std::optional<QString> preferenceKey(const QString& agentId, const QString& userId);

  // The switch of the pair (created off, its stored value loaded on first use); without a key the
  // shared fallback switch, which stays off.
  core::Observable<bool>& observeEnabled(const QString& agentId, const QString& userId);
  // The switch's value once its load is done; false when no key can be formed.
  core::Task<bool> isEnabled(QString agentId, QString userId);
  // Sets and stores the switch of the pair; nothing without a key.
  void setEnabled(const QString& agentId, const QString& userId, bool enabled);
  // Once the switch's load is done, sets it to the opposite of its value; nothing without a key.
  core::Task<void> toggleEnabled(QString agentId, QString userId);

private:
  void startLoad(const QString& key, core::Observable<bool>& value);

  PreferencesSource preferences_;
  QHash<QString, std::shared_ptr<core::Observable<bool>>> switches_;
  core::Observable<bool> fallback_{false};
};

} // namespace yorb::chat
