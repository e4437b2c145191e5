/*
 * Converts attachments between three forms: the struct, the JSON entries of a message's extra map,
 * and Markdown lines in the message text. Reading is lenient, as entries that fail fromMap are
 * dropped without an error. stripAttachmentLines regenerates the Markdown with
 * attachmentsToMarkdown and removes the matching lines, so a change to the line format also
 * decides which lines of existing texts are recognized.
 */
#include "chat/composer/ChatAttachment.h"

#include "core/json/JsonReaders.h"
#include "core/textdoc/TextDocumentCodec.h"

#include <QRegularExpression>
#include <QSet>

namespace yorb::chat {

namespace {

QString textAt(const nlohmann::json& map, const char* key) {
  const auto it = map.find(key);
  return it == map.end() ? QString() : json::textForm(*it);
}

// Either sign is enough: a "file" with content type "IMAGE/PNG" counts as an image. The type
// itself is compared case-sensitively.
bool isKind(const ChatAttachment& a, QStringView type, QStringView mimePrefix) {
  return a.attachmentType == type || a.contentType.toLower().startsWith(mimePrefix);
}

QStringList splitLines(const QString& text) {
  static const QRegularExpression kLineBreak(QStringLiteral("\r?\n"));
  return text.split(kLineBreak);
}

QString escapeLabel(QString label) {
  // Backslashes go first; done last, this would double the ones added before the brackets. "a[1]"
  // becomes "a\[1\]".
  label.replace(u'\\', QStringLiteral("\\\\"));
  label.replace(u'[', QStringLiteral("\\["));
  label.replace(u']', QStringLiteral("\\]"));
  return label;
}

} // namespace

std::optional<ChatAttachment> ChatAttachment::fromMap(const nlohmann::json& map) {
  if (!map.is_object()) return std::nullopt;
  ChatAttachment a;
  a.mediaUrl = textAt(map, "media_url").trimmed();
  a.attachmentType = textAt(map, "attachment_type");
  a.fileName = textAt(map, "file_name");
  a.contentType = textAt(map, "content_type");
  // Only the URL was trimmed, so an attachment type made of spaces still passes.
  if (a.mediaUrl.isEmpty() || a.attachmentType.isEmpty()) return std::nullopt;
  return a;
}

nlohmann::json ChatAttachment::toJson() const {
  return {{"media_url", mediaUrl.toStdString()},
          {"attachment_type", attachmentType.toStdString()},
          {"file_name", fileName.toStdString()},
          {"content_type", contentType.toStdString()}};
}

bool ChatAttachment::isImage() const {
  return isKind(*this, u"image", u"image/");
}

bool ChatAttachment::isVideo() const {
  return isKind(*this, u"video", u"video/");
}

bool ChatAttachment::isTextDocument() const {
  return core::isPreviewableTextFile(fileName, contentType);
}

QList<ChatAttachment> attachmentsFromExtra(const nlohmann::json& extra) {
  QList<ChatAttachment> out;
  if (!extra.is_object()) return out;
  const auto it = extra.find("attachments");
  if (it == extra.end() || !it->is_array()) return out;
  for (const nlohmann::json& item : *it)
    if (std::optional<ChatAttachment> a = ChatAttachment::fromMap(item)) out.append(*a);
  return out;
}

nlohmann::json attachmentsExtra(const QList<ChatAttachment>& attachments) {
  // Starts as an explicit array, so no attachments give [] and not null.
  nlohmann::json list = nlohmann::json::array();
  for (const ChatAttachment& a : attachments)
    list.push_back(a.toJson());
  return {{"attachments", std::move(list)}};
}

QString attachmentsToMarkdown(const QList<ChatAttachment>& attachments) {
  QStringList lines;
  for (const ChatAttachment& a : attachments) {
    // In Markdown the angle brackets let the address contain spaces or parentheses without ending
    // the link early.
    const QString url = u'<' + a.mediaUrl.trimmed() + u'>';
    if (a.isImage()) {
      lines.append(QStringLiteral("![image](") + url + u')');
      continue;
    }
    const QString name = a.fileName.trimmed();
    const QString label = name.isEmpty() ? a.attachmentType : escapeLabel(name);
    lines.append(u'[' + label + QStringLiteral("](") + url + u')');
  }
  return lines.join(u'\n');
}

QString stripAttachmentLines(const QString& text, const QList<ChatAttachment>& attachments) {
  if (text.trimmed().isEmpty() || attachments.isEmpty()) return text;
  QSet<QString> own;
  // Split again because a file name holding a line break spreads one link over several lines; each
  // piece is then matched on its own. Blank pieces are left out, or every blank line of the text
  // would go too.
  for (const QString& line : splitLines(attachmentsToMarkdown(attachments)))
    if (const QString t = line.trimmed(); !t.isEmpty()) own.insert(t);
  if (own.isEmpty()) return text;
  QStringList kept;
  bool dropped = false;
  for (const QString& line : splitLines(text)) {
    if (own.contains(line.trimmed()))
      dropped = true;
    else
      kept.append(line);
  }
  // Joining turns "\r\n" into "\n", so a text that lost no line is returned as it came.
  return dropped ? kept.join(u'\n') : text;
}

} // namespace yorb::chat
