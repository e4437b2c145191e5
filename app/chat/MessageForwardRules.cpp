/*
 * Decides from message data alone what may be forwarded, what a forwarded copy carries and what a
 * revoke gives back. The functions keep no state between calls and can be used in any order; those
 * that change extra data work on a copy.
 */
#include "chat/MessageForwardRules.h"

#include "core/text/TextTrim.h"

#include <QDateTime>
#include <QRegularExpression>

namespace yorb::chat {

bool canForwardMessage(const im::MessageModel& message, bool streaming) {
  if (message.msgType == 3 || streaming) return false;
  // A prefix test, so longer statuses that begin with "sending" count too. A message without a
  // status passes.
  if (text::trimmed(message.status.value_or(QString())).startsWith(u"sending")) return false;
  return !text::isBlank(message.content);
}

QString simplifyMentionsForForward(const QString& text) {
  if (!text.contains(u'@')) return text;
  // Wider than the mention token rule: digits after any "@" match, so "a@12" changes as well as
  // "@12". The full-width sign keeps the text readable.
  static const QRegularExpression mention(QStringLiteral("@(\\d+)"));
  QString out = text;
  out.replace(mention, QStringLiteral("\uFF20\\1"));
  return out;
}

QString formatForwardTranscript(const QString& emptyContentText,
                                const QList<ForwardTranscriptEntry>& entries,
                                const QString& senderLabel, const QString& timeLabel,
                                const QString& header) {
  if (entries.isEmpty()) return {};
  QString out = u'[' + header + QStringLiteral("]\n");
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const ForwardTranscriptEntry& entry = entries.at(i);
    const QString name = text::trimmed(entry.senderName);
    const QString when = QDateTime::fromMSecsSinceEpoch(entry.createdAt)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    out += u'\n';
    out += QString::number(i + 1) + QStringLiteral(". ") + senderLabel + QStringLiteral(": ") +
           (name.isEmpty() ? QStringLiteral("-") : name) + u'\n';
    out += timeLabel + QStringLiteral(": ") + when + u'\n';
    out += (entry.text.isEmpty() ? emptyContentText : entry.text) + u'\n';
    // Each entry starts and ends with a line break, which puts a blank line on both sides of the
    // dashes. The last entry gets no separator.
    if (i + 1 < entries.size()) out += QStringLiteral("\n---\n");
  }
  return text::trimmed(out);
}

std::optional<json::Json> forwardedExtra(const json::Json& extra) {
  if (!extra.is_object() || extra.empty()) return std::nullopt;
  json::Json copy = extra;
  // Erasing an absent key does nothing, but erase by key throws on a non-object, hence the check
  // above.
  for (const char* key : {"mention_user_ids", "delegate_origin", "audit"})
    copy.erase(key);
  if (copy.empty()) return std::nullopt;
  return copy;
}

std::optional<json::Json> withTurnAudit(std::optional<json::Json> extra, bool enabled) {
  if (!enabled) return extra;
  // Anything but an object is replaced by an empty one, since setting a key on an array or a
  // string would throw. An existing "audit" is overwritten.
  json::Json marked = extra && extra->is_object() ? *extra : json::Json::object();
  marked["audit"] = json::Json{{"enabled", true}, {"scope", "turn"}};
  return marked;
}

QString revokeReeditText(const im::MessageModel& message, const QString& myUserId) {
  const QString me = text::trimmed(myUserId);
  // Without the check for an empty id, a message with an empty sender id would count as the user's
  // own.
  if (me.isEmpty() || message.senderType != 1 || message.msgType != 1) return {};
  // "me" is what this device's own messages carry until the service names the sender.
  const QString sender = text::trimmed(message.senderId);
  return sender == me || sender == u"me" ? message.content : QString();
}

} // namespace yorb::chat
