/*
 * Derives what a message row shows or compares about its sender and delivery: whether the message
 * is the user's own, keys for continuity and colour, the speaker, the names it is visible to and
 * the agent delivery label. Ids are trimmed before they are compared or put into keys, and an
 * empty id gets a fallback or an empty result. The functions are stateless; group members, the
 * agent run and the current time come from the caller.
 */
#include "chat/MessageRowLabels.h"

#include "chat/composer/ComposerRules.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"

namespace yorb::chat {

namespace {

// Failures of messages younger than this are held back by deliveryLabelKey().
constexpr qint64 kDeliveryGraceMs = 60000;

QString senderKind(qint64 senderType) {
  if (senderType == 2) return QStringLiteral("agent");
  if (senderType == 1) return QStringLiteral("human");
  return QStringLiteral("type:") + QString::number(senderType);
}

// Prefers the account id, so the user's messages share one key whether their sender is "me" or the
// real id.
QString ownContinuityKey(const QString& userId, const QString& senderId) {
  QString id = text::trimmed(userId);
  if (id.isEmpty()) id = text::trimmed(senderId);
  if (id.isEmpty()) id = QStringLiteral("me");
  return QStringLiteral("self:human:") + id;
}

// The kind is part of the key, so a person and an agent with the same id stay apart: "human:42"
// and "agent:42".
QString otherContinuityKey(const QString& senderId, qint64 senderType) {
  const QString id = text::trimmed(senderId);
  return senderKind(senderType) + u':' + (id.isEmpty() ? QStringLiteral("unknown") : id);
}

QString jsonText(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end()) return {};
  return text::trimmed(json::textForm(*it));
}

// A run of the agent is still under way for this message.
bool runInProgressFor(const std::optional<nlohmann::json>& run, const QString& msgId) {
  if (!run || !run->is_object()) return false;
  const QString trigger = jsonText(*run, "trigger_msg_id");
  // A run that names no trigger message counts for whichever message is asked about.
  if (!trigger.isEmpty() && trigger != text::trimmed(msgId)) return false;
  const QString state = jsonText(*run, "state");
  return state == u"queued" || state == u"received" || state == u"streaming" ||
         state == u"stopping";
}

bool mentionsAgentMember(const nlohmann::json& extra, const QSet<QString>& agentIds) {
  if (agentIds.isEmpty() || !extra.is_object()) return false;
  const auto it = extra.find("mention_user_ids");
  if (it == extra.end() || !it->is_array()) return false;
  for (const nlohmann::json& entry : *it) {
    const QString id = text::trimmed(json::textForm(entry));
    if (!id.isEmpty() && agentIds.contains(id)) return true;
  }
  return false;
}

// Matches whole statuses; an unknown one gets no label.
std::optional<QString> labelOfStatus(const QString& status) {
  if (status == u"received") return YORB_TR_KEY("chat_agent_delivery_received");
  if (status == u"timeout") return YORB_TR_KEY("chat_agent_delivery_timeout");
  if (status == u"failed") return YORB_TR_KEY("chat_agent_delivery_failed");
  if (status == u"failed:channel_unavailable") return YORB_TR_KEY("chat_agent_channel_offline");
  return std::nullopt;
}

} // namespace

bool isSelfMessage(const im::MessageModel& message, const QString& userId) {
  // Checked before the ids, so an agent's message is not the user's own even if its sender id
  // equals theirs.
  if (message.senderType == 2) return false;
  const QString sender = text::trimmed(message.senderId);
  if (sender == u"me") return true;
  const QString self = text::trimmed(userId);
  return !self.isEmpty() && self == sender;
}

QString senderRevisionKey(bool isSelf, const QString& senderId, qint64 senderType) {
  if (isSelf) return QStringLiteral("self");
  const QString id = text::trimmed(senderId);
  if (id.isEmpty()) return {};
  return QString::number(senderType) + u':' + id;
}

QString senderContinuityKey(const im::MessageModel& message, const QString& userId) {
  if (isSelfMessage(message, userId)) return ownContinuityKey(userId, message.senderId);
  return otherContinuityKey(message.senderId, message.senderType);
}

// People are keyed by the bare id, others by the continuity key. With the user's id 42, their own
// message sent as "me" gives "42", another person 17 gives "17" and agent 9 gives "agent:9".
QString messageSenderColorKey(const QString& myUserId, bool isSelf, const QString& senderId,
                              qint64 senderType) {
  if (senderType == 1) {
    const QString me = text::trimmed(myUserId);
    if (isSelf && !me.isEmpty()) return me;
    const QString id = text::trimmed(senderId);
    if (!id.isEmpty()) return id;
  }
  return isSelf ? ownContinuityKey(myUserId, senderId) : otherContinuityKey(senderId, senderType);
}

QString messageSpeakerId(const im::MessageModel& message) {
  // The speaker id replaces the sender only for type 6 and only as a non-empty string; a number
  // there is ignored.
  if (message.msgType == 6 && message.extra->is_object()) {
    const auto it = message.extra->find("speaker_user_id");
    if (it != message.extra->end() && it->is_string()) {
      const QString speaker = QString::fromStdString(it->get<std::string>());
      if (!speaker.isEmpty()) return speaker;
    }
  }
  return message.senderId;
}

QString visibleToNamesText(const QStringList& visibleTo, const QString& senderId,
                           const std::function<QStringList(const QStringList&)>& memberNamesFor) {
  // The sender comes first and duplicates are dropped: sender "5" with " 7", "5" and "" gives 5,
  // 7. Without a name lookup the ids themselves serve as names.
  QStringList ids;
  const QString sender = text::trimmed(senderId);
  if (!sender.isEmpty()) ids << sender;
  for (const QString& raw : visibleTo) {
    const QString id = text::trimmed(raw);
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  if (ids.isEmpty()) return {};
  const QStringList names = memberNamesFor ? memberNamesFor(ids) : ids;
  if (names.isEmpty()) return {};
  return visibleToNames(names);
}

// Compares the status as given, so pass it trimmed; deliveryLabelKey() trims its own copy.
bool isFailedDeliveryStatus(const QString& status) {
  return status == u"timeout" || status == u"failed" || status == u"failed:channel_unavailable";
}

std::optional<QString> deliveryLabelKey(const im::MessageModel& message,
                                        const DeliveryLabelContext& context) {
  if (message.senderType != 1) return std::nullopt;
  const QString s = text::trimmed(message.agentDeliveryStatus.value_or(QString()));
  if (s.isEmpty()) return std::nullopt;
  // A timeout or failure is not shown while the run is still going or within the first minute: at
  // an age of 59999 ms it is hidden, at 60000 it shows. A missing creation time or one in the
  // future gets no grace. "failed:channel_unavailable" skips both tests and is reported at once.
  if (s == u"timeout" || s == u"failed") {
    if (runInProgressFor(context.agentRun, message.msgId)) return std::nullopt;
    const qint64 age = context.nowMs - message.createdAt;
    if (message.createdAt > 0 && age >= 0 && age < kDeliveryGraceMs) return std::nullopt;
  }
  // In a group only a message that mentions an agent member gets a label, and answeredLater is not
  // consulted. Elsewhere a later answer hides the label, except for an unavailable channel.
  if (context.isGroup) {
    if (!mentionsAgentMember(message.extra, context.agentMemberIds)) return std::nullopt;
  } else if (context.answeredLater && (s == u"received" || s == u"failed" || s == u"timeout")) {
    return std::nullopt;
  }
  return labelOfStatus(s);
}

} // namespace yorb::chat
