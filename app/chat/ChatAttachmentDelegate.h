#pragma once

// The attachment part of the chat: its menu, the staging of files from every source (pickers,
// clipboard, drops, the image editor), the staged list, and the upload of a batch through the
// object store.

#include "chat/composer/AttachmentSources.h"
#include "chat/composer/ChatAttachment.h"
#include "chat/composer/ChatPendingAttachment.h"
#include "chat/composer/ImageCompression.h"
#include "core/async/Task.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatController;
class OssService;

class ChatAttachmentDelegate {
public:
  explicit ChatAttachmentDelegate(ChatController& controller) : c_(controller) {}

  void closeAttachmentMenu();
  // The may-attach check that every pick, paste and drop runs first; `uploading` and
  // `checkCanSpeak` are the send rules' upload flag and speaking check.
  bool canStartAttach(bool uploading, const std::function<bool()>& checkCanSpeak);
  // The same with the chat's own upload flag and speaking check.
  bool canStartAttach();
  // The send rules' speaking check (shows its own reason when it answers false); none: may speak.
  void setCanSpeakCheck(std::function<bool()> check) { canSpeak_ = std::move(check); }

  // ---- Staging (each reports problems by toast; the text of an unexpected failure is returned
  // so the calling flow can report it its way)
  QString stageFile(QByteArray bytes, QString contentType, QString fileName);
  // A file on disk: its size is checked before anything is read, and a file or video stays on
  // disk until the upload streams it.
  QString stageLocalFile(QString path, QString contentType, QString fileName);
  std::optional<ChatPendingAttachment> prepareImage(const ImageInput& input, QString fileName,
                                                    QString* error);
  core::Task<void> pickAndSendFile();
  core::Task<void> pickAndSendVideo(bool camera);
  core::Task<void> pickAndSendImage(bool camera);
  // The composer's paste: an image or file of the clipboard is staged; otherwise its text is
  // inserted at the selection.
  void pasteFromClipboard();
  // True when the clipboard held an image or a file that was handed to the staging callback.
  bool pasteClipboardAttachment(QString* error);
  void handleDroppedFile(const QList<DroppedItem>& items);
  core::Task<void> editStagedImage(int index);
  void removeStagedAt(int index);

  // ---- Upload
  // All or nothing: the attachments in input order, or empty after rolling the batch back (also
  // when the chat is gone before the batch has ended).
  core::Task<QList<ChatAttachment>> uploadRawAttachments(QList<ChatPendingAttachment> staged);

  void setImageLimitPolicy(const ImageLimitPolicy& policy) { policy_ = policy; }

private:
  void append(ChatPendingAttachment attachment);
  OssService* oss() const;

  ChatController& c_;
  std::function<bool()> canSpeak_;
  ImageLimitPolicy policy_ = ImageLimitPolicy::standard();
};

} // namespace yorb::chat
