#include "chat/ChatAttachmentDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/AttachmentRules.h"
#include "core/log/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace yorb::chat {

void ChatAttachmentDelegate::closeAttachmentMenu() {
  if (c_.attachmentMenuOpen()) c_.setAttachmentMenuOpen(false);
}

bool ChatAttachmentDelegate::canStartAttach(bool uploading,
                                            const std::function<bool()>& checkCanSpeak) {
  AttachCheck check;
  check.sessionId = c_.sessionId();
  check.uploading = uploading;
  check.checkCanSpeak = checkCanSpeak;
  check.closeAttachmentMenu = [this] { closeAttachmentMenu(); };
  return chat::canStartAttach(check);
}

void ChatAttachmentDelegate::handleDroppedFile(const QList<DroppedItem>& items) {
  for (const DroppedItem& item : items) {
    const QString path = item.url.isLocalFile() ? item.url.toLocalFile() : QString();
    if (!path.isEmpty() && QFileInfo(path).isDir()) continue;
    QByteArray bytes;
    if (item.bytes) {
      bytes = *item.bytes;
    } else {
      QFile file(path);
      if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        core::writeLog(QStringLiteral("handleDroppedFile error: ") +
                       (path.isEmpty() ? item.url.toString() : file.errorString()));
        continue;
      }
      bytes = file.readAll();
    }
    if (bytes.isEmpty()) continue;
    const QString name = item.url.fileName();
    QString mime = item.mimeType;
    if (mime.isEmpty() && !path.isEmpty())
      mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    if (mime.isEmpty() || mime == u"application/octet-stream")
      mime = QStringLiteral("application/octet-stream");
    if (stageFile_)
      stageFile_(std::move(bytes), mime, name);
    else
      core::writeLog(QStringLiteral("handleDroppedFile: no staging for ") + name);
  }
}

} // namespace yorb::chat
