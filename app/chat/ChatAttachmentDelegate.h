#pragma once

// The attachment part of the chat: its menu and the staging of files.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatController;

class ChatAttachmentDelegate {
public:
  explicit ChatAttachmentDelegate(ChatController& controller) : c_(controller) {}

  void closeAttachmentMenu();
  // The may-attach check that every pick, paste and drop runs first; `uploading` and
  // `checkCanSpeak` are the send rules' upload flag and speaking check.
  bool canStartAttach(bool uploading, const std::function<bool()>& checkCanSpeak);

  // One item dropped on the chat page: a local file, or bytes that came with the drop.
  struct DroppedItem {
    QUrl url;
    std::optional<QByteArray> bytes;
    QString mimeType;
  };
  // Stages the dropped files in order: directories and empty files are skipped; an item that
  // cannot be read is logged and the next one is handled.
  void handleDroppedFile(const QList<DroppedItem>& items);
  // Where a read file goes: the staging with its type and size rules (bytes, MIME type, name).
  using StageFile = std::function<void(QByteArray, QString, QString)>;
  void setStageFile(StageFile stage) { stageFile_ = std::move(stage); }

private:
  ChatController& c_;
  StageFile stageFile_;
};

} // namespace yorb::chat
