/*
 * Turns picked, pasted, dropped and edited files into entries of the controller's staged list,
 * which a later upload consumes. Sources pass a shared attach check, are treated as image, video
 * or file, and meet the limits of that kind. Images go through compression and are held as bytes;
 * other local files are held as a path. Refusals the user can understand are shown as toasts and
 * give an empty result, while unexpected failures come back as text for the calling flow to log.
 * The pick and edit flows are coroutines, so the list may change while they wait.
 */
#include "chat/ChatAttachmentDelegate.h"

#include "chat/ChatController.h"
#include "chat/composer/AttachmentRules.h"
#include "chat/composer/ComposerRules.h"
#include "chat/composer/OssService.h"
#include "core/async/Awaiters.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/toast/ToastSink.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace yorb::chat {

namespace {

// The limit equals 50 × 1024 × 1024 bytes. The checks below use "greater than", so a video of
// exactly that size is accepted.
constexpr qint64 kMaxVideoBytes = 52428800;

void errorToast(const char16_t* key) {
  core::requestToast(i18n::tr(key), true);
}

qint64 nowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// Without a slash lastIndexOf gives -1, so mid(0) returns the whole string; "a/b.mp4" gives
// "b.mp4".
QString lastPathSegment(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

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

bool ChatAttachmentDelegate::canStartAttach() {
  return canStartAttach(c_.isUploadingAttachments(), canSpeak_);
}

// The staged list is replaced as a whole: a copy is changed and assigned back, so the observable
// takes a new value instead of being altered in place.
void ChatAttachmentDelegate::append(ChatPendingAttachment attachment) {
  QList<ChatPendingAttachment> list = c_.stagedAttachments_.value();
  list.append(std::move(attachment));
  c_.stagedAttachments_ = list;
}

void ChatAttachmentDelegate::removeStagedAt(int index) {
  QList<ChatPendingAttachment> list = c_.stagedAttachments_.value();
  if (index < 0 || index >= list.size()) return;
  list.removeAt(index);
  c_.stagedAttachments_ = list;
}

// ---- Staging one file
// ---------------------------------------------------------------------------------

std::optional<ChatPendingAttachment>
ChatAttachmentDelegate::prepareImage(const ImageInput& input, QString fileName, QString* error) {
  const QString name = attachmentFileName(fileName, ChatAttachmentType::image, nowMs());
  const QString type = attachmentMimeType(name, ChatAttachmentType::image);
  QString failure;
  const std::optional<CompressedImage> compressed =
      compressImageToLimit(policy_, input, type, name, &failure);
  // No result has two meanings. Failure text is passed to the caller without a toast; no text
  // means the image could not be brought under the limit, which is toasted here. Callers therefore
  // see an empty error after a size refusal and must look at the returned optional too.
  if (!compressed) {
    if (!failure.isEmpty()) {
      if (error) *error = failure;
      return std::nullopt;
    }
    errorToast(u"chat_attachment_image_too_large");
    return std::nullopt;
  }
  ChatPendingAttachment a;
  a.type = ChatAttachmentType::image;
  a.fileName = compressed->fileName;
  a.contentType = compressed->contentType;
  a.bytes = compressed->bytes;
  return a;
}

// An empty return means staged, or refused by the attach check or with a toast; text comes back
// just for an image that failed unexpectedly. The kind is settled first, since each kind has its
// own limits and messages.
QString ChatAttachmentDelegate::stageFile(QByteArray bytes, QString contentType, QString fileName) {
  if (!canStartAttach()) return {};
  const ChatAttachmentType kind = attachmentKindOf(fileName, contentType);
  if (kind == ChatAttachmentType::file) {
    const QString name = attachmentFileName(fileName, kind, nowMs());
    if (!isSupportedFileExtension(name)) {
      showUnsupportedFileToast();
      return {};
    }
    if (bytes.isEmpty()) {
      showFileEmptyToast();
      return {};
    }
    // The size is read before the braces below: they are evaluated left to right, so after
    // std::move(bytes) it would be read from an emptied array.
    const qint64 size = bytes.size();
    append({kind, name, attachmentMimeType(name, kind), std::move(bytes), size, {}});
    return {};
  }
  if (kind == ChatAttachmentType::video) {
    if (bytes.isEmpty() || bytes.size() > kMaxVideoBytes) {
      errorToast(u"chat_attachment_video_too_large");
      return {};
    }
    const QString name = attachmentFileName(fileName, kind, nowMs());
    const qint64 size = bytes.size();
    append({kind, name, attachmentMimeType(name, kind), std::move(bytes), size, {}});
    return {};
  }
  QString error;
  if (std::optional<ChatPendingAttachment> image = prepareImage({bytes, {}}, fileName, &error))
    append(std::move(*image));
  return error;
}

QString ChatAttachmentDelegate::stageLocalFile(QString path, QString contentType,
                                               QString fileName) {
  if (!canStartAttach()) return {};
  const QFileInfo info(path);
  // A missing file counts as size 0, so it is refused below as an empty file or, for a video, with
  // the video toast.
  const qint64 size = info.exists() ? info.size() : 0;
  const ChatAttachmentType kind = attachmentKindOf(fileName, contentType);
  // Images leave here before the size checks: the compressor gets the path and decides what fits,
  // and the entry holds the compressed bytes rather than the path.
  if (kind == ChatAttachmentType::image) {
    QString error;
    if (std::optional<ChatPendingAttachment> image = prepareImage({{}, path}, fileName, &error))
      append(std::move(*image));
    return error;
  }
  const QString name = attachmentFileName(fileName, kind, nowMs());
  if (kind == ChatAttachmentType::file) {
    if (!isSupportedFileExtension(name)) {
      showUnsupportedFileToast();
      return {};
    }
    if (size <= 0) {
      showFileEmptyToast();
      return {};
    }
  } else if (size <= 0 || size > kMaxVideoBytes) {
    errorToast(u"chat_attachment_video_too_large");
    return {};
  }
  // The bytes stay empty and the absolute path is stored, so the file must still exist at upload
  // time, and a later change of the working directory does not matter.
  append({kind, name, attachmentMimeType(name, kind), {}, size, info.absoluteFilePath()});
  return {};
}

// ---- The pick flows
// ---------------------------------------------------------------------------------

core::Task<void> ChatAttachmentDelegate::pickAndSendFile() {
  if (!canStartAttach()) co_return;
  const AttachmentSources& sources = AttachmentSources::current();
  if (!sources.pickFiles) co_return;
  // The flow is tied to the controller before waiting on the picker, because everything after the
  // wait reaches the chat through c_.
  co_await core::bindTo(&c_);
  core::Task<QList<PickedFile>> picking = sources.pickFiles(acceptedDocumentExtensions());
  const QList<PickedFile> files = co_await picking;
  for (const PickedFile& file : files) {
    QString error;
    if (!file.path.isEmpty()) {
      // QFileInfo gives 0 for a path that does not exist, so missing files are reported as empty.
      // Such files are skipped and the loop goes on, while a returned error below ends it; files
      // staged before that stay staged.
      if (QFileInfo(file.path).size() <= 0) {
        showFileEmptyToast();
        continue;
      }
      error = stageLocalFile(file.path, QString(), file.name);
    } else if (file.bytes.isEmpty()) {
      showFileEmptyToast();
      continue;
    } else {
      error = stageFile(file.bytes, QString(), file.name);
    }
    if (!error.isEmpty()) {
      core::writeLog(QStringLiteral("pickAndSendFile error: ") + error);
      errorToast(u"oss_upload_error");
      co_return;
    }
  }
}

core::Task<void> ChatAttachmentDelegate::pickAndSendVideo(bool camera) {
  if (!canStartAttach()) co_return;
  const AttachmentSources& sources = AttachmentSources::current();
  co_await core::bindTo(&c_);
  if (sources.ensurePermissions) {
    // A recording needs camera and microphone. Choosing an existing video still asks, with an
    // empty list, so the permission callback can refuse that case as well.
    const QList<DevicePermission> needed =
        camera ? QList<DevicePermission>{DevicePermission::camera, DevicePermission::microphone}
               : QList<DevicePermission>{};
    core::Task<bool> asking = sources.ensurePermissions(needed);
    if (!co_await asking) co_return;
  }
  if (!sources.pickVideo) co_return;
  core::Task<std::optional<PickedFile>> picking = sources.pickVideo(camera);
  const std::optional<PickedFile> video = co_await picking;
  if (!video) co_return;
  // A path wins over bytes here and below; the same source is used for size, name and content so
  // that they describe the same video.
  const qint64 size = video->path.isEmpty() ? video->bytes.size() : QFileInfo(video->path).size();
  if (size < 1 || size > kMaxVideoBytes) {
    errorToast(u"chat_attachment_video_too_large");
    co_return;
  }
  const QString name =
      attachmentFileName(lastPathSegment(video->path.isEmpty() ? video->name : video->path),
                         ChatAttachmentType::video, nowMs());
  ChatPendingAttachment a{ChatAttachmentType::video,
                          name,
                          attachmentMimeType(name, ChatAttachmentType::video),
                          video->path.isEmpty() ? video->bytes : QByteArray(),
                          size,
                          video->path.isEmpty() ? QString()
                                                : QFileInfo(video->path).absoluteFilePath()};
  append(std::move(a));
}

core::Task<void> ChatAttachmentDelegate::pickAndSendImage(bool camera) {
  if (!canStartAttach()) co_return;
  const AttachmentSources& sources = AttachmentSources::current();
  co_await core::bindTo(&c_);
  QList<PickedFile> images;
  bool granted = true;
  if (sources.ensurePermissions) {
    const QList<DevicePermission> needed =
        camera ? QList<DevicePermission>{DevicePermission::camera} : QList<DevicePermission>{};
    core::Task<bool> asking = sources.ensurePermissions(needed);
    granted = co_await asking;
  }
  if (granted && sources.pickImages) {
    core::Task<QList<PickedFile>> picking = sources.pickImages(camera);
    images = co_await picking;
  }
  for (const PickedFile& image : images) {
    const QString name = lastPathSegment(image.path.isEmpty() ? image.name : image.path);
    QString error;
    const std::optional<ChatPendingAttachment> prepared = prepareImage(
        image.path.isEmpty() ? ImageInput{image.bytes, {}} : ImageInput{{}, image.path}, name,
        &error);
    if (!error.isEmpty()) {
      core::writeLog(QStringLiteral("pickAndSendImage error: ") + error);
      errorToast(u"oss_upload_error");
      co_return;
    }
    // The images before one that cannot be brought within the limit stay; the rest are dropped.
    if (!prepared) co_return;
    append(*prepared);
  }
}

// ---- Clipboard and drops
// ---------------------------------------------------------------------------------

bool ChatAttachmentDelegate::pasteClipboardAttachment(QString* error) {
  if (c_.closed_ || c_.sessionId_.isEmpty()) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  QByteArray image = data->data(QStringLiteral("image/png"));
  // PNG data is tried first. Otherwise the buffer writes straight into image, so the branch below
  // handles both cases; if no image can be read, image stays empty and the URLs are tried.
  if (image.isEmpty() && data->hasImage()) {
    // Another image format: handed over as the image itself, encoded as PNG below.
    const QImage held = qvariant_cast<QImage>(data->imageData());
    if (!held.isNull()) {
      QBuffer buffer(&image);
      buffer.open(QIODevice::WriteOnly);
      held.save(&buffer, "PNG");
    }
  }
  if (!image.isEmpty()) {
    const QByteArray png = encodeClipboardImagePng(image, error);
    if (png.isEmpty()) return false;
    // stageFile returns no text for a toasted refusal, so that counts as handled: the method
    // returns true and the paste does not go on to insert text.
    const QString failure =
        stageFile(png, QStringLiteral("image/png"),
                  QStringLiteral("clipboard_%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    if (!failure.isEmpty() && error) *error = failure;
    return failure.isEmpty();
  }
  // The first local, non-empty regular file settles the paste; later URLs are not staged.
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile() || info.size() < 1) continue;
    const QString failure = stageLocalFile(
        info.absoluteFilePath(), QStringLiteral("application/octet-stream"), info.fileName());
    if (!failure.isEmpty() && error) *error = failure;
    return failure.isEmpty();
  }
  return false;
}

void ChatAttachmentDelegate::pasteFromClipboard() {
  QString error;
  if (pasteClipboardAttachment(&error)) return;
  // False without error text means nothing to attach was found. With error text the failure is
  // logged and toasted, and clipboard text is still inserted if there is any.
  if (!error.isEmpty()) {
    core::writeLog(QStringLiteral("粘贴剪贴板附件失败: ") + error);
    errorToast(u"chat_attachment_paste_failed");
  }
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  c_.runAfterComposition(
      [text](const TextEditingValue& current) { return insertTextEdit(current, text); });
}

void ChatAttachmentDelegate::handleDroppedFile(const QList<DroppedItem>& items) {
  for (const DroppedItem& item : items) {
    if (item.isDirectory || QFileInfo(item.path).isDir()) continue;
    const QFileInfo info(item.path);
    // Empty files are skipped without a word.
    if (!info.isFile() || info.size() < 1) continue;
    const QString type =
        item.mimeType.isEmpty() ? QStringLiteral("application/octet-stream") : item.mimeType;
    const QString error = stageLocalFile(info.absoluteFilePath(), type, lastPathSegment(item.path));
    // A failure is logged and the remaining items are still handled, unlike the file and image
    // pickers, which stop at the first one.
    if (!error.isEmpty()) core::writeLog(QStringLiteral("handleDroppedFile error: ") + error);
  }
}

// ---- Editing a staged image
// ---------------------------------------------------------------------------------

core::Task<void> ChatAttachmentDelegate::editStagedImage(int index) {
  const QList<ChatPendingAttachment>& list = c_.stagedAttachments_.value();
  if (index < 0 || index >= list.size()) co_return;
  // A copy, not a reference: the list may be replaced while the editor is open, and the copy is
  // what the entry is compared with afterwards.
  const ChatPendingAttachment staged = list.at(index);
  if (staged.type != ChatAttachmentType::image || staged.bytes.isEmpty()) co_return;
  const AttachmentSources& sources = AttachmentSources::current();
  if (!sources.editImage) co_return;
  co_await core::bindTo(&c_);
  core::Task<std::optional<EditedImageResult>> editing =
      sources.editImage({staged.bytes, staged.fileName, staged.contentType});
  const std::optional<EditedImageResult> edited = co_await editing;
  if (!edited) co_return;
  QString error;
  const std::optional<CompressedImage> compressed = compressImageToLimit(
      policy_, {edited->bytes, {}}, edited->contentType, edited->fileName, &error);
  if (!error.isEmpty()) {
    core::writeLog(QStringLiteral("editStagedImage error: ") + error);
    errorToast(u"oss_upload_error");
    co_return;
  }
  if (!compressed) {
    errorToast(u"chat_attachment_image_too_large");
    co_return;
  }
  QList<ChatPendingAttachment> next = c_.stagedAttachments_.value();
  // The list may have changed while the editor was open: replace the same entry only.
  if (index >= next.size() || next.at(index) != staged) co_return;
  next[index] = {ChatAttachmentType::image, compressed->fileName, compressed->contentType,
                 compressed->bytes,         std::nullopt,         {}};
  c_.stagedAttachments_ = next;
}

AttachmentSources& AttachmentSources::current() {
  // Built on first use and shared from then on; the flows above test a callback before calling it,
  // because it may be unset.
  static AttachmentSources sources;
  return sources;
}

} // namespace yorb::chat
