/*
 * Decides what a picked file is, what it is called and how large its image may be, and whether
 * attaching may start at all. The classification rests on fileExtensionOf, which lower-cases its
 * result to match the lower-case tables here. The naming and sizing functions depend only on their
 * arguments, while canStartAttach and the show functions also raise toasts.
 */
#include "chat/composer/AttachmentRules.h"

#include "core/enums/EnumText.h"
#include "core/i18n/Translations.h"
#include "core/toast/ToastSink.h"

#include <QHash>

#include <cmath>

namespace yorb::chat {

namespace {

const QHash<QString, QString>& mimeTypes() {
  static const QHash<QString, QString> table = {
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"webp", "image/webp"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"heic", "image/heic"},
      {"heif", "image/heif"},
      {"mp4", "video/mp4"},
      {"mov", "video/quicktime"},
      {"m4v", "video/x-m4v"},
      {"webm", "video/webm"},
      {"mkv", "video/x-matroska"},
      {"avi", "video/x-msvideo"},
      {"pdf", "application/pdf"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"txt", "text/plain"},
      {"md", "text/markdown"},
      {"csv", "text/csv"},
      {"json", "application/json"},
      {"xml", "application/xml"},
      {"zip", "application/zip"},
      {"rar", "application/vnd.rar"},
      {"7z", "application/x-7z-compressed"},
      {"tar", "application/x-tar"},
      {"gz", "application/gzip"},
  };
  return table;
}

// These two lists are consulted only when the MIME type names neither an image nor a video.
const QStringList kImageExtensions = {"jpg", "jpeg", "png",  "webp", "gif",
                                      "bmp", "heic", "heif", "svg"};
const QStringList kVideoExtensions = {"mp4", "mov", "m4v", "webm", "mkv", "avi"};

// Keeps a very thin image from ending up with a side of zero after rounding.
int roundAtLeastOne(double v) {
  return std::max(1, int(std::lround(v)));
}

} // namespace

const QStringList& acceptedDocumentExtensions() {
  static const QStringList list = {"pdf", "doc",  "docx", "xls", "xlsx", "ppt", "pptx", "txt", "md",
                                   "csv", "json", "xml",  "zip", "rar",  "7z",  "tar",  "gz"};
  return list;
}

QString fileExtensionOf(const QString& name) {
  // Only the part after the last dot counts: "a.tar.gz" gives "gz", "name." gives nothing and
  // ".txt" gives "txt".
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0 || dot == name.size() - 1) return QString();
  return name.mid(dot + 1).toLower();
}

// Covers documents only; "photo.png" is false here although attachmentKindOf classifies it as an
// image.
bool isSupportedFileExtension(const QString& name) {
  const QString ext = fileExtensionOf(name);
  return !ext.isEmpty() && acceptedDocumentExtensions().contains(ext);
}

// The MIME type outranks the name, so "clip.mp4" sent as "image/gif" is an image. An empty type or
// one such as "application/octet-stream" leaves the decision to the extension.
ChatAttachmentType attachmentKindOf(const QString& fileName, const QString& mimeType) {
  const QString mime = mimeType.toLower();
  if (mime.startsWith(u"image/")) return ChatAttachmentType::image;
  if (mime.startsWith(u"video/")) return ChatAttachmentType::video;
  const QString ext = fileExtensionOf(fileName);
  if (kImageExtensions.contains(ext)) return ChatAttachmentType::image;
  if (kVideoExtensions.contains(ext)) return ChatAttachmentType::video;
  return ChatAttachmentType::file;
}

// Here the extension comes first, and the kind only supplies a default for an extension the table
// lacks.
QString attachmentMimeType(const QString& fileName, ChatAttachmentType kind) {
  const auto it = mimeTypes().constFind(fileExtensionOf(fileName));
  if (it != mimeTypes().constEnd()) return *it;
  switch (kind) {
  case ChatAttachmentType::image:
    return QStringLiteral("image/png");
  case ChatAttachmentType::video:
    return QStringLiteral("video/mp4");
  case ChatAttachmentType::file:
    break;
  }
  return QStringLiteral("application/octet-stream");
}

QString attachmentFileName(const QString& path, ChatAttachmentType kind, qint64 nowMs) {
  QString trimmed = path.trimmed();
  // Trailing separators would otherwise leave an empty last part: "/tmp/photo/" gives "photo". A
  // path made only of separators ends up empty and gets a generated name.
  while (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))
    trimmed.chop(1);
  // Both separator styles are accepted and the later one wins. With neither present the cut is -1,
  // so mid(0) keeps the whole text.
  const qsizetype cut = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
  const QString base = trimmed.mid(cut + 1);
  if (!base.isEmpty()) return base;
  const char* ext = kind == ChatAttachmentType::image   ? "png"
                    : kind == ChatAttachmentType::video ? "mp4"
                                                        : "bin";
  return QStringLiteral("chat_%1_%2.%3")
      .arg(core::enumName(kind))
      .arg(nowMs)
      .arg(QLatin1String(ext));
}

QString compressedImageFileName(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("chat_image_compressed.jpg");
  const qsizetype dot = trimmed.lastIndexOf(u'.');
  // Only the last extension is replaced: "photo.final.png" becomes "photo.final.jpg", and a name
  // without a dot just gains ".jpg".
  return (dot < 0 ? trimmed : trimmed.left(dot)) + QStringLiteral(".jpg");
}

QSize fitImageSize(int longestSide, double width, double height) {
  const int w = roundAtLeastOne(width);
  const int h = roundAtLeastOne(height);
  // The longer side is set to the limit and the other scaled by the same ratio: 4000 x 3000 with a
  // limit of 1000 gives 1000 x 750. The conversion to double avoids an integer division. An image
  // already within the limit is never enlarged.
  if (w >= h && longestSide < w) return {longestSide, roundAtLeastOne(double(longestSide) * h / w)};
  if (w < h && longestSide < h) return {roundAtLeastOne(double(longestSide) * w / h), longestSide};
  return {w, h};
}

QString unsupportedFileToastText() {
  // The list is the same one isSupportedFileExtension checks, so the message follows any change to
  // the accepted extensions.
  return i18n::tr(u"chat_attachment_file_unsupported") + QStringLiteral("（") +
         acceptedDocumentExtensions().join(QStringLiteral(", ")) + QStringLiteral("）");
}

void showFileEmptyToast() {
  core::requestToast(i18n::tr(u"chat_attachment_file_empty"), true);
}

void showUnsupportedFileToast() {
  core::requestToast(unsupportedFileToastText(), true);
}

// The checks run in order and the first that fails raises the only toast: the session, then a
// running upload, then the right to speak. The attachment menu is closed only when attaching may
// start.
bool canStartAttach(const AttachCheck& check) {
  if (check.sessionId.trimmed().isEmpty()) {
    core::requestToast(i18n::tr(u"chat_attachment_no_session"), true);
    return false;
  }
  if (check.uploading) {
    core::requestToast(i18n::tr(u"chat_attachment_uploading"), false);
    return false;
  }
  // Without a callback speaking counts as allowed. The callback is asked last, so it does not run
  // when there is no session or an upload is under way.
  if (!check.checkCanSpeak || check.checkCanSpeak()) {
    if (check.closeAttachmentMenu) check.closeAttachmentMenu();
    return true;
  }
  core::requestToast(i18n::tr(u"chat_attachment_cannot_speak"), true);
  return false;
}

} // namespace yorb::chat
