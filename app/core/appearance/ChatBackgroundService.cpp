#include "core/appearance/ChatBackgroundService.h"

#include "core/prefs/PreferenceStoreWarning.h"

#include <nlohmann/json.hpp>

namespace yorb::core {

std::optional<QString> ChatBackgroundService::currentUserId() const {
  return currentUserId_ ? currentUserId_() : std::nullopt;
}

QString ChatBackgroundService::storageUserKey() const {
  const QString id = currentUserId().value_or(QString()).trimmed();
  return id.isEmpty() ? QString::fromLatin1(kAnonymousBackgroundKey) : id;
}

void ChatBackgroundService::init() {
  storageKey_ = storageUserKey();
  style_ = load(storageKey_);
}

ChatBackgroundStyle ChatBackgroundService::load(const QString& storageKey) const {
  const std::shared_ptr<Preferences> store = openPreferences();
  if (!store) return {};
  const QString stored =
      store->getString(QString::fromLatin1(kChatBackgroundStyleKeyPrefix) + storageKey)
          .value_or(QString());
  if (stored.isEmpty()) return {};
  const QByteArray bytes = stored.toUtf8();
  const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object()) return {};
  const auto color = doc.find("color");
  if (color == doc.end() || !color->is_number_integer()) return {};
  ChatBackgroundStyle style;
  // A colour keeps its low 32 bits, as ARGB values are read everywhere.
  style.color =
      color->is_number_unsigned() ? quint32(color->get<quint64>()) : quint32(color->get<qint64>());
  const auto image = doc.find("image_url");
  if (image != doc.end() && image->is_string())
    style.imageUrl = QString::fromStdString(image->get_ref<const std::string&>()).trimmed();
  return style;
}

void ChatBackgroundService::reloadForCurrentUser() {
  const QString key = storageUserKey();
  if (key == storageKey_) return;
  storageKey_ = key;
  style_ = ChatBackgroundStyle();
  style_ = load(key);
}

void ChatBackgroundService::setColor(quint32 argb) {
  ChatBackgroundStyle style;
  style.color = argb;
  apply(style);
}

void ChatBackgroundService::resetToDefault() {
  apply(ChatBackgroundStyle());
}

QString ChatBackgroundService::encode(const ChatBackgroundStyle& style) {
  nlohmann::json doc = nlohmann::json::object();
  doc["color"] = quint64(style.color);
  doc["image_url"] = style.imageUrl.toStdString();
  return QString::fromStdString(doc.dump());
}

void ChatBackgroundService::apply(const ChatBackgroundStyle& style) {
  // The style follows the user signed in now, even when no page asked for a reload since.
  reloadForCurrentUser();
  style_ = style;
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setString(QString::fromLatin1(kChatBackgroundStyleKeyPrefix) + storageKey_,
                     encode(style));
}

std::shared_ptr<Preferences> ChatBackgroundService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("chat background persistence"));
}

} // namespace yorb::core
