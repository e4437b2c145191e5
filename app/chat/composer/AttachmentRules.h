#pragma once

// What may be attached to a chat message and how an attachment is classified and named: the
// may-attach check, the kind by MIME type and extension, the accepted document types, the MIME
// type of a name, names for files that have none, and the target size of a compressed image.

#include "chat/composer/ChatPendingAttachment.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

namespace yorb::chat {

// pdf, doc, docx, xls, xlsx, ppt, pptx, txt, md, csv, json, xml, zip, rar, 7z, tar, gz.
const QStringList& acceptedDocumentExtensions();

// The text after the last dot, lower-cased; "" without a dot or with a dot at the end
// (".env" has the extension "env").
QString fileExtensionOf(const QString& name);
bool isSupportedFileExtension(const QString& name);
ChatAttachmentType attachmentKindOf(const QString& fileName, const QString& mimeType);
// By extension; an unknown one gets the kind's fallback (image/png, video/mp4,
// application/octet-stream).
QString attachmentMimeType(const QString& fileName, ChatAttachmentType kind);
// The base name of the trimmed path; "chat_<kind>_<epoch ms>.<png|mp4|bin>" when that is empty.
QString attachmentFileName(const QString& path, ChatAttachmentType kind, qint64 nowMs);
// The trimmed name with its last extension replaced by ".jpg".
QString compressedImageFileName(const QString& name);
// The size an image is scaled to so that its longer side is at most `longestSide`; never larger.
QSize fitImageSize(int longestSide, double width, double height);

// The text of chat_attachment_file_unsupported and the accepted extensions in full-width
// parentheses.
QString unsupportedFileToastText();
void showFileEmptyToast();
void showUnsupportedFileToast();

// What the may-attach check looks at; every way of attaching runs it before reading a file.
struct AttachCheck {
  QString sessionId;
  bool uploading = false;
  // Shows its own block reason when it returns false; null: the user may speak.
  std::function<bool()> checkCanSpeak;
  std::function<void()> closeAttachmentMenu;
};
bool canStartAttach(const AttachCheck& check);

} // namespace yorb::chat
