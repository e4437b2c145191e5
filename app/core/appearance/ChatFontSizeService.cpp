/*
 * Holds the chat text level together with its scale factor and remembers the user's choice. init()
 * and changeLevel() both go through setLevel(), which keeps the two properties in step, and
 * changeLevel() alone writes to the store.
 */
#include "core/appearance/ChatFontSizeService.h"

#include "core/prefs/PreferenceStoreWarning.h"

namespace yorb::core {

double chatFontScale(ChatFontSizeLevel level) {
  switch (level) {
  case ChatFontSizeLevel::small:
    return 0.9;
  case ChatFontSizeLevel::large:
    return 1.12;
  case ChatFontSizeLevel::medium:
    break;
  }
  return 1.0;
}

void ChatFontSizeService::init() {
  ChatFontSizeLevel level = ChatFontSizeLevel::medium;
  if (const std::shared_ptr<Preferences> store = openPreferences()) {
    const QString stored =
        store->getString(QString::fromLatin1(kChatFontSizeLevelKey)).value_or(QString());
    // These literals must match the names changeLevel() stores; a stored "medium" needs no branch,
    // being the starting value.
    if (stored == QStringLiteral("small"))
      level = ChatFontSizeLevel::small;
    else if (stored == QStringLiteral("large"))
      level = ChatFontSizeLevel::large;
  }
  setLevel(level);
}

void ChatFontSizeService::setLevel(ChatFontSizeLevel level) {
  level_ = level;
  scale_ = chatFontScale(level);
}

void ChatFontSizeService::changeLevel(ChatFontSizeLevel level) {
  // Choosing the current level writes nothing, so an untouched medium stays unstored and init()
  // still arrives at it.
  if (level == level_.value()) return;
  setLevel(level);
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setString(QString::fromLatin1(kChatFontSizeLevelKey), enumName(level));
}

std::shared_ptr<Preferences> ChatFontSizeService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("chat font size persistence"));
}

} // namespace yorb::core
