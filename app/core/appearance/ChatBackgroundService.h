#pragma once

// ChatBackgroundService: the chat background of the signed-in user on this computer (a colour and
// an image URL), stored per user under "chat_background_style_v1:<user id>", "__anonymous__"
// standing for nobody signed in. An image is picked, uploaded to the object store and only its
// public URL is kept; the picker and the upload are installed by the screens above this floor.

#include "core/async/Task.h"
#include "core/prefs/Preferences.h"

#include <QByteArray>

#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {

inline constexpr const char* kChatBackgroundStyleKeyPrefix = "chat_background_style_v1:";
inline constexpr const char* kAnonymousBackgroundKey = "__anonymous__";

struct ChatBackgroundStyle {
  quint32 color = 0xFFF2F2F2; // ARGB: opaque light grey
  QString imageUrl;
  bool operator==(const ChatBackgroundStyle&) const = default;
};

enum class ChatBackgroundUploadResult { success, failed, canceled };

struct ChatBackgroundUploadHooks {
  // The path of one picked image; none when nothing was picked.
  std::function<Task<std::optional<QString>>()> pickImage;
  // Whether an object store is there to upload to.
  std::function<bool()> storageAvailable;
  // Presigns `fileName`, puts the bytes and gives the public URL; none on any failure.
  std::function<Task<std::optional<QString>>(QString fileName, QString contentType,
                                             QByteArray bytes)>
      upload;
  // The clock of generated file names, in ms since the epoch.
  std::function<qint64()> nowMs;
};

class ChatBackgroundService : public QObject {
  Q_OBJECT
public:
  // The signed-in user's id, none when nobody is signed in (or no session service exists).
  using UserIdProvider = std::function<std::optional<QString>()>;

  explicit ChatBackgroundService(UserIdProvider currentUserId = {}, QObject* parent = nullptr)
      : QObject(parent), currentUserId_(std::move(currentUserId)) {}

  // Loads the style of the signed-in user's key.
  void init();

  std::optional<QString> currentUserId() const;
  // The trimmed user id; "__anonymous__" when there is none.
  QString storageUserKey() const;
  const QString& storageKey() const { return storageKey_; }

  ChatBackgroundStyle style() const { return style_.value(); }
  QBindable<ChatBackgroundStyle> bindableStyle() { return &style_; }
  bool uploading() const { return uploading_.value(); }
  QBindable<bool> bindableUploading() { return &uploading_; }

  // The style stored under the key; the default style when nothing usable is stored.
  ChatBackgroundStyle load(const QString& storageKey) const;
  // When the signed-in user changed: the new user's style, the default until it is read.
  void reloadForCurrentUser();
  // A colour with no image, shown at once and stored under the signed-in user's key.
  void setColor(quint32 argb);
  // The default colour with no image, stored likewise.
  void resetToDefault();
  // The colour kept, with the trimmed URL as its image; an empty URL changes nothing.
  void setImageUrl(const QString& url);

  void setUploadHooks(ChatBackgroundUploadHooks hooks) { hooks_ = std::move(hooks); }
  bool hasUploadHooks() const { return bool(hooks_.pickImage) || bool(hooks_.upload); }
  // Picks an image, uploads it and shows it; the style is unchanged unless it succeeds. Fails at
  // once while another upload runs.
  Task<ChatBackgroundUploadResult> pickAndUploadBackgroundImage();
  // The picked file's own name, else "chat_background_<ms>.png".
  static QString backgroundFileName(const QString& pickedPath, qint64 nowMs);
  // The image type of the name's extension; "image/png" for anything else.
  static QString backgroundContentType(const QString& fileName);
  // The JSON text a style is stored as.
  static QString encode(const ChatBackgroundStyle& style);

  static std::shared_ptr<Preferences> openPreferences();

private:
  void apply(const ChatBackgroundStyle& style);

  UserIdProvider currentUserId_;
  QString storageKey_ = QString::fromLatin1(kAnonymousBackgroundKey);
  QProperty<ChatBackgroundStyle> style_;
  QProperty<bool> uploading_{false};
  ChatBackgroundUploadHooks hooks_;
  bool picking_ = false;
};

} // namespace yorb::core
