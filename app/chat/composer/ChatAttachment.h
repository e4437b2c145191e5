#pragma once

// An uploaded attachment as it travels inside a chat message: an entry of the `attachments` list
// of the message's extra map, plus one Markdown link per attachment in the message text.

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::chat {

struct ChatAttachment {
  QString mediaUrl;       // media_url
  QString attachmentType; // attachment_type: "image", "video" or "file"
  QString fileName;       // file_name
  QString contentType;    // content_type

  // None when the trimmed media URL or the attachment type is empty; absent keys read as "".
  static std::optional<ChatAttachment> fromMap(const nlohmann::json& map);
  nlohmann::json toJson() const;

  bool isImage() const;
  bool isVideo() const;
  // The file can be shown in the text document viewer.
  bool isTextDocument() const;

  bool operator==(const ChatAttachment&) const = default;
};

// The attachments of a message's extra map, in order; elements that are no map or do not read
// are skipped.
QList<ChatAttachment> attachmentsFromExtra(const nlohmann::json& extra);
// {"attachments": [...]} for the extra map of an outgoing message.
nlohmann::json attachmentsExtra(const QList<ChatAttachment>& attachments);
// One Markdown line per attachment, joined by "\n": "![image](<url>)" for images,
// "[label](<url>)" for everything else (the label escaped, or the attachment type when blank).
QString attachmentsToMarkdown(const QList<ChatAttachment>& attachments);
// The text without the lines attachmentsToMarkdown made for these attachments (compared
// trimmed); the text itself when nothing was removed.
QString stripAttachmentLines(const QString& text, const QList<ChatAttachment>& attachments);

} // namespace yorb::chat
