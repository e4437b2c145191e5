/*
 * Picks the text of the status line afresh on each call, from the chat service's current state,
 * and stores nothing. Work by an agent comes before typing: composingLine is asked only when the
 * session has neither a run state nor a streaming reply. Names come from the controller's names
 * delegate, with fallbacks for ids it cannot name.
 */
#include "chat/ChatStatusLineDelegate.h"

#include "chat/ChatController.h"
#include "chat/ChatNamesDelegate.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"

namespace yorb::chat {

namespace {

QString defaultNickname(const QString& fallback) {
  return i18n::has(u"profile_default_nickname") ? i18n::tr(u"profile_default_nickname") : fallback;
}

} // namespace

std::optional<QString> ChatStatusLineDelegate::currentLine() const {
  im::ImService* im = c_.chatService();
  if (!im) return std::nullopt;
  const std::optional<json::Json> run = im->agentOutputStateOf(c_.sessionId());
  if (!run && !im->hasStreamingAgentReply(c_.sessionId())) return composingLine();
  std::optional<QString> agentId;
  // A run state that is no object, or has a blank agent id, still counts as work; workingAgentName
  // then looks for the agent itself.
  if (run && run->is_object()) {
    const QString id = text::trimmed(json::textForm(json::field(*run, "agent_id")));
    if (!id.isEmpty()) agentId = id;
  }
  const QString name = workingAgentName(agentId);
  if (name.isEmpty()) return std::nullopt;
  return name;
}

// Uses the service without a null check, so it relies on currentLine having made that check.
std::optional<QString> ChatStatusLineDelegate::composingLine() const {
  const QList<im::SessionActivity> entries = c_.chatService()->composingUserIds(c_.sessionId());
  if (entries.isEmpty()) return std::nullopt;
  if (entries.size() > 1)
    return i18n::tr(u"chat_composing_multi",
                    {{QStringLiteral("count"), QString::number(entries.size())}});
  const im::SessionActivity& entry = entries.first();
  QString name;
  // Case and outer spaces do not matter, so " Agent " matches; whatever else the type holds is
  // treated as a user.
  if (text::trimmed(entry.actorType).toLower() == u"agent") {
    name = c_.names().agentName(entry.actorId);
    if (name.isEmpty()) name = QStringLiteral("Agent");
  } else {
    name = c_.names().activityUserName(entry.actorId);
    if (name.isEmpty()) name = defaultNickname(QStringLiteral("User"));
  }
  if (name.isEmpty()) return std::nullopt;
  const QString line = i18n::tr(u"chat_composing_named", {{QStringLiteral("name"), name}});
  if (line.isEmpty()) return std::nullopt;
  return line;
}

// Tries the run's agent (or else the streaming sender) by name, then the bound agent, then the
// bare id, then a default. For example, with run agent "a7" and bound agent "b2", both without a
// name, the result is "Agent b2", not "a7".
QString ChatStatusLineDelegate::workingAgentName(const std::optional<QString>& runAgentId) const {
  im::ImService* im = c_.chatService();
  QString agentId = runAgentId.value_or(QString());
  if (agentId.isEmpty()) {
    // The sender of the newest agent reply of the session that is streaming.
    const QString session = c_.sessionId();
    const im::MessageModel* newest = nullptr;
    auto consider = [&](const im::MessageModel& m) {
      if (m.senderType != 2 || m.msgType != 4 || text::trimmed(m.sessionId) != session ||
          !im->isStreamingMessage(m.msgId))
        return;
      // On equal times the later candidate wins, so a placeholder, looked at after the open list,
      // beats a listed message of the same time.
      if (!newest || m.createdAt >= newest->createdAt) newest = &m;
    };
    for (const im::MessageModel& m : im->openMessages().items())
      consider(m);
    for (const im::MessageModel& m : im->state().messages.placeholderIndex)
      consider(m);
    if (newest) agentId = text::trimmed(newest->senderId);
  }
  if (!agentId.isEmpty()) {
    const QString name = c_.names().agentName(agentId);
    if (!name.isEmpty()) return name;
  }
  const QString bound = c_.boundAgentId();
  if (!bound.isEmpty()) {
    const QString name = c_.names().agentName(bound);
    return name.isEmpty() ? QStringLiteral("Agent ") + bound : name;
  }
  if (!agentId.isEmpty()) return agentId;
  return defaultNickname(QStringLiteral("Agent"));
}

} // namespace yorb::chat
