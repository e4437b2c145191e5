/*
 * Keeps one boolean in an observable property and mirrors it to the preference store, which is
 * requested again for each load or save.
 */
#include "core/appearance/ChatThinkingCollapseService.h"

#include "core/prefs/PreferenceStoreWarning.h"

namespace yorb::core {

void ChatThinkingCollapseService::init() {
  if (const std::shared_ptr<Preferences> store = openPreferences())
    collapsed_ = store->getBool(QString::fromLatin1(kChatThinkingCollapsedKey)).value_or(false);
}

Task<void> ChatThinkingCollapseService::setCollapsed(bool collapsed) {
  if (collapsed == collapsed_.value()) co_return;
  // Set before the store is requested, so the flag still changes for this run when there is none.
  collapsed_ = collapsed;
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setBool(QString::fromLatin1(kChatThinkingCollapsedKey), collapsed);
}

std::shared_ptr<Preferences> ChatThinkingCollapseService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("thinking collapse persistence"));
}

} // namespace yorb::core
