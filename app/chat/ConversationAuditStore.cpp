/*
 * Serves one observable on/off switch per user and agent, backed by a preference store. Both ids
 * are trimmed and joined into a key; without a key, reads give false and writes do nothing. The
 * first request for a key creates the switch, caches it and loads its stored value, and later
 * requests share that object. A write changes the switch before the store, so a failed store write
 * is logged while the new value stays in memory.
 */
#include "chat/ConversationAuditStore.h"

#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

#include <QUrl>

namespace yorb::chat {

namespace {

// Percent-encoding yields plain ASCII, so reading the bytes as Latin-1 loses nothing.
QString encodedComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

ConversationAuditStore::ConversationAuditStore(PreferencesSource preferences, QObject* parent)
    : QObject(parent), preferences_(std::move(preferences)) {
  // The default opens the preferences when a value is loaded or written, not during construction.
  if (!preferences_)
    preferences_ = [] { return core::Preferences::open(core::Preferences::Scope::profile).store; };
}

ConversationAuditStore& ConversationAuditStore::in(core::ServiceRegistry& registry) {
  if (auto* store = registry.find<ConversationAuditStore>()) return *store;
  core::PutOptions options;
  options.permanent = true;
  return *registry.put(std::make_unique<ConversationAuditStore>(), options);
}

std::optional<QString> ConversationAuditStore::preferenceKey(const QString& agentId,
                                                             const QString& userId) {
  const QString agent = text::trimmed(agentId);
  const QString user = text::trimmed(userId);
  if (agent.isEmpty() || user.isEmpty()) return std::nullopt;
  return QStringLiteral("conversation_audit_enabled.") + encodedComponent(user) + u'.' +
         encodedComponent(agent);
}

core::Observable<bool>& ConversationAuditStore::observeEnabled(const QString& agentId,
                                                               const QString& userId) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) return fallback_;
  auto it = switches_.find(*key);
  if (it != switches_.end()) return **it;
  // Held by pointer because the hash may move its entries as it grows; references handed out
  // earlier stay valid.
  auto value = std::make_shared<core::Observable<bool>>(false);
  switches_.insert(*key, value);
  startLoad(*key, *value);
  return *value;
}

void ConversationAuditStore::startLoad(const QString& key, core::Observable<bool>& value) {
  // The preference store answers at once, so the load is done before anyone can wait for it.
  const std::shared_ptr<core::Preferences> prefs = preferences_ ? preferences_() : nullptr;
  if (!prefs) return;
  // A key that was never stored leaves the switch at its initial false.
  if (const auto stored = prefs->getBool(key)) value = *stored;
}

core::Task<bool> ConversationAuditStore::isEnabled(QString agentId, QString userId) {
  if (!preferenceKey(agentId, userId)) co_return false;
  co_return observeEnabled(agentId, userId).value();
}

void ConversationAuditStore::setEnabled(const QString& agentId, const QString& userId,
                                        bool enabled) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) return;
  // This creates and loads the switch first if needed, so a later first use cannot replace the new
  // value with the old stored one.
  observeEnabled(agentId, userId) = enabled;
  const std::shared_ptr<core::Preferences> prefs = preferences_ ? preferences_() : nullptr;
  if (!prefs || !prefs->setBool(*key, enabled))
    core::writeLog(QStringLiteral("Conversation audit preference write failed for ") +
                   text::trimmed(agentId) +
                   QStringLiteral(": the preference store is unavailable"));
}

core::Task<void> ConversationAuditStore::toggleEnabled(QString agentId, QString userId) {
  co_await core::bindTo(this);
  if (!preferenceKey(agentId, userId)) co_return;
  // The result is dropped; the next line reads the switch again, so the flip starts from its
  // current value.
  co_await isEnabled(agentId, userId);
  setEnabled(agentId, userId, !observeEnabled(agentId, userId).value());
}

} // namespace yorb::chat
