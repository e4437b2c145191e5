/*
 * Keeps one background style in memory for the current storage key and writes changes through to
 * the preference store. Setters build a complete style and hand it to apply(), which first
 * switches to the signed-in user's key, then publishes the style and stores it as JSON. The upload
 * coroutine runs pick, read, upload and setImageUrl() in that order, and remembers the key it
 * started with because the user can change while it waits.
 */
#include "core/appearance/ChatBackgroundService.h"

#include "core/log/Log.h"
#include "core/prefs/PreferenceStoreWarning.h"

#include <QDateTime>
#include <QFile>

#include <nlohmann/json.hpp>

namespace yorb::core {

std::optional<QString> ChatBackgroundService::currentUserId() const {
  return currentUserId_ ? currentUserId_() : std::nullopt;
}

QString ChatBackgroundService::storageUserKey() const {
  const QString id = currentUserId().value_or(QString()).trimmed();
  // An id of nothing but blanks counts as nobody signed in.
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
  // With exceptions turned off, broken text parses to a discarded value, which is not an object
  // and so ends in the default style.
  const auto doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!doc.is_object()) return {};
  const auto color = doc.find("color");
  // The colour is required: without an integer there, a stored image is ignored too.
  if (color == doc.end() || !color->is_number_integer()) return {};
  // The parser holds non-negative integers as unsigned and negative ones as signed, hence the two
  // casts. Both 4294111986 and -855310 come out as 0xFFF2F2F2.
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
  // For an unchanged key the style in memory stays and the store is not read again.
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

void ChatBackgroundService::setImageUrl(const QString& url) {
  const QString trimmed = url.trimmed();
  if (trimmed.isEmpty()) return;
  // Must come before style_ is read: otherwise, after a change of user, the previous user's colour
  // would be copied into the new user's style.
  reloadForCurrentUser();
  ChatBackgroundStyle style = style_.value();
  style.imageUrl = trimmed;
  apply(style);
}

QString ChatBackgroundService::backgroundFileName(const QString& pickedPath, qint64 nowMs) {
  // "/home/a/sea.jpg" gives "sea.jpg"; a path ending in a slash has an empty last section and gets
  // the generated name.
  const QString name = pickedPath.section(QLatin1Char('/'), -1).trimmed();
  if (!name.isEmpty()) return name;
  return QStringLiteral("chat_background_%1.png").arg(nowMs);
}

QString ChatBackgroundService::backgroundContentType(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
    return QStringLiteral("image/jpeg");
  for (const char* known : {"png", "webp", "gif", "heic", "heif", "bmp"})
    if (ext == QLatin1String(known)) return QStringLiteral("image/") + ext;
  return QStringLiteral("image/png");
}

Task<ChatBackgroundUploadResult> ChatBackgroundService::pickAndUploadBackgroundImage() {
  co_await bindTo(this);
  // A picker already open counts as a running upload: a second one would race the first.
  if (uploading_.value() || picking_) co_return ChatBackgroundUploadResult::failed;
  reloadForCurrentUser();
  // Taken after the reload, so it names the user signed in at the start; it is compared again once
  // the upload has finished.
  const QString startedFor = storageKey_;
  if (!hooks_.pickImage) {
    writeLog(QStringLiteral("No image picker for chat background upload"));
    co_return ChatBackgroundUploadResult::failed;
  }
  // Covers the wait for the picker, when uploading_ is still false, so that observers see an
  // upload only once there is a picture to send.
  picking_ = true;
  Task<std::optional<QString>> picking = hooks_.pickImage();
  const std::optional<QString> picked = co_await picking;
  picking_ = false;
  if (!picked || picked->isEmpty()) co_return ChatBackgroundUploadResult::canceled;
  // A missing storageAvailable hook counts as available; a missing upload hook does not.
  if (!hooks_.upload || (hooks_.storageAvailable && !hooks_.storageAvailable())) {
    writeLog(QStringLiteral("OssService unavailable for chat background upload"));
    co_return ChatBackgroundUploadResult::failed;
  }
  uploading_ = true;
  QByteArray bytes;
  if (QFile file(*picked); file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  // A file that cannot be opened and an empty one end the same way, with the flag lowered before
  // leaving.
  if (bytes.isEmpty()) {
    uploading_ = false;
    co_return ChatBackgroundUploadResult::failed;
  }
  const qint64 now = hooks_.nowMs ? hooks_.nowMs() : QDateTime::currentMSecsSinceEpoch();
  const QString fileName = backgroundFileName(*picked, now);
  Task<std::optional<QString>> uploading =
      hooks_.upload(fileName, backgroundContentType(fileName), bytes);
  const std::optional<QString> accessUrl = co_await uploading;
  // Lowered before the result is checked, so the failure exits below do not leave the service
  // looking busy and refusing later uploads.
  uploading_ = false;
  if (!accessUrl || accessUrl->trimmed().isEmpty()) co_return ChatBackgroundUploadResult::failed;
  // A picture chosen by one user never becomes the background of whoever signed in meanwhile.
  if (storageUserKey() != startedFor) co_return ChatBackgroundUploadResult::failed;
  setImageUrl(*accessUrl);
  co_return ChatBackgroundUploadResult::success;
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
  // Published before storing, so the style shows even when no store can be opened; it then lasts
  // as long as this object or until the key changes.
  style_ = style;
  if (const std::shared_ptr<Preferences> store = openPreferences())
    store->setString(QString::fromLatin1(kChatBackgroundStyleKeyPrefix) + storageKey_,
                     encode(style));
}

std::shared_ptr<Preferences> ChatBackgroundService::openPreferences() {
  return openPreferencesOrWarnOnce(QStringLiteral("chat background persistence"));
}

} // namespace yorb::core
