/*
 * Keeps a list of used skill names, latest first, loaded by init() and written back whole after
 * each recorded use.
 */
#include "core/appearance/ChatSkillUsageService.h"

#include "core/prefs/PreferenceStoreWarning.h"

namespace yorb::core {

void ChatSkillUsageService::init() {
  const std::shared_ptr<Preferences> store = openPreferences();
  if (!store) return;
  if (std::optional<QStringList> stored =
          store->getStringList(QString::fromLatin1(kChatSkillRecentUsedKey)))
    recent_ = std::move(*stored);
}

void ChatSkillUsageService::recordUse(const QString& name) {
  if (name.trimmed().isEmpty()) return;
  // Removing before prepending keeps a name from appearing twice: using c on [a, b, c] gives [c,
  // a, b]. The match is exact, and names are kept untrimmed.
  recent_.removeAll(name);
  recent_.prepend(name);
  if (recent_.size() > kChatSkillRecentLimit) recent_.resize(kChatSkillRecentLimit);
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setStringList(QString::fromLatin1(kChatSkillRecentUsedKey), recent_);
}

std::shared_ptr<Preferences> ChatSkillUsageService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("skill usage persistence"));
}

} // namespace yorb::core
