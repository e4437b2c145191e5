#include "chat/ConversationAuditStore.h"

#include "core/log/Log.h"
#include "core/prefs/Preferences.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

#include <QUrl>

namespace yorb::chat {

namespace {

QString encodedComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

core::Task<std::shared_ptr<core::Preferences>>
openNow(ConversationAuditStore::PreferencesSource source) {
  co_return source ? source() : nullptr;
}

} // namespace

ConversationAuditStore::ConversationAuditStore(PreferencesSource preferences, QObject* parent)
    : QObject(parent) {
  if (!preferences)
    preferences = [] { return core::Preferences::open(core::Preferences::Scope::profile).store; };
  opener_ = [preferences = std::move(preferences)] { return openNow(preferences); };
}

ConversationAuditStore::ConversationAuditStore(PreferencesOpener opener, QObject* parent)
    : QObject(parent), opener_(std::move(opener)) {}

std::unique_ptr<ConversationAuditStore> ConversationAuditStore::opening(PreferencesOpener opener) {
  return std::unique_ptr<ConversationAuditStore>(
      new ConversationAuditStore(std::move(opener), nullptr));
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

std::shared_ptr<core::Observable<bool>> ConversationAuditStore::switchOf(const QString& key) {
  auto it = switches_.find(key);
  if (it != switches_.end()) return *it;
  auto value = std::make_shared<core::Observable<bool>>(false);
  switches_.insert(key, value);
  return value;
}

core::Observable<bool>& ConversationAuditStore::observeEnabled(const QString& agentId,
                                                               const QString& userId) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) return fallback_;
  const std::shared_ptr<core::Observable<bool>> value = switchOf(*key);
  startLoad(*key, value);
  return *value;
}

void ConversationAuditStore::startLoad(const QString& key,
                                       const std::shared_ptr<core::Observable<bool>>& value) {
  if (startedKeys_.contains(key)) return;
  startedKeys_.insert(key);
  core::Task<void> loading = load(key, value, writeCount(key));
  if (!loading.isFinished()) pendingLoads_.insert(key, loading);
}

core::Task<void> ConversationAuditStore::load(QString key,
                                              std::shared_ptr<core::Observable<bool>> value,
                                              qint64 writeCountAtStart) {
  co_await core::bindTo(this);
  core::Task<std::shared_ptr<core::Preferences>> opening = opener_();
  const std::shared_ptr<core::Preferences> prefs = co_await opening;
  if (!prefs) {
    core::writeLog(QStringLiteral(
        "Conversation audit preference load failed: the preference store is unavailable"));
  } else if (const std::optional<bool> stored = prefs->getBool(key);
             stored && writeCount(key) == writeCountAtStart) {
    *value = *stored;
  }
  pendingLoads_.remove(key);
}

core::Task<bool> ConversationAuditStore::isEnabled(QString agentId, QString userId) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) co_return false;
  co_await core::bindTo(this);
  const std::shared_ptr<core::Observable<bool>> value = switchOf(*key);
  startLoad(*key, value);
  if (pendingLoads_.contains(*key)) {
    core::Task<void> pending = pendingLoads_.value(*key);
    co_await pending;
  }
  co_return value->value();
}

core::Task<void> ConversationAuditStore::toggleEnabled(QString agentId, QString userId) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) co_return;
  co_await core::bindTo(this);
  core::Task<bool> reading = isEnabled(agentId, userId);
  const bool enabled = co_await reading;
  core::Task<void> writing = setEnabled(agentId, userId, !enabled);
  co_await writing;
}

core::Task<void> ConversationAuditStore::setEnabled(QString agentId, QString userId, bool enabled) {
  const auto key = preferenceKey(agentId, userId);
  if (!key) {
    fallback_ = false;
    co_return;
  }
  co_await core::bindTo(this);
  const std::shared_ptr<core::Observable<bool>> value = switchOf(*key);
  startedKeys_.insert(*key);
  writeCounts_[*key] += 1;
  *value = enabled;
  const core::Task<void> previous = pendingWrites_.value(*key);
  core::Task<void> writing = store(*key, text::trimmed(agentId), enabled, previous);
  const qint64 number = writeCounts_.value(*key);
  pendingWrites_.insert(*key, writing);
  pendingWriteNumbers_.insert(*key, number);
  co_await writing;
  if (pendingWriteNumbers_.value(*key) == number) {
    pendingWrites_.remove(*key);
    pendingWriteNumbers_.remove(*key);
  }
}

core::Task<void> ConversationAuditStore::store(QString key, QString agentId, bool enabled,
                                               core::Task<void> previous) {
  co_await core::bindTo(this);
  // An earlier write's failure was logged by its own writer; this one goes on after it.
  co_await previous;
  core::Task<std::shared_ptr<core::Preferences>> opening = opener_();
  const std::shared_ptr<core::Preferences> prefs = co_await opening;
  if (!prefs || !prefs->setBool(key, enabled))
    core::writeLog(QStringLiteral("Conversation audit preference write failed for ") + agentId +
                   QStringLiteral(": the preference store is unavailable"));
}

} // namespace yorb::chat
