/*
 * Keeps the chat's multi-selection and sends its messages, or a card of the chat, to a session.
 * The selection is a key set, its count, a mode switch and one flag per key, all held by the
 * controller and changed together here. Sending checks the target, prepares the content, obtains
 * the audit mark and then sends one message at a time, with the chat service looked up again after
 * the mark is awaited. The sending coroutines are bound to the controller and end with it.
 */
#include "chat/ChatForwardDelegate.h"

#include "agents/AgentService.h"
#include "cards/CardMessageBuilders.h"
#include "chat/ChatController.h"
#include "chat/ChatMentionDelegate.h"
#include "chat/ConversationAuditStore.h"
#include "chat/MessageRowLabels.h"
#include "chat/composer/ComposerRules.h"
#include "contacts/FriendService.h"
#include "core/flags/FeatureFlagService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "im/ImService.h"
#include "records/MessageIdentityKey.h"
#include "richtext/ChatMessagePreview.h"

#include <algorithm>

namespace yorb::chat {

bool isConversationAuditFeatureOn(core::ServiceRegistry& registry) {
  // Registration is asked first, so find is not called for a service that was never registered; a
  // null result also reads as off.
  if (!registry.isRegistered<core::FeatureFlagService>()) return false;
  const auto* flags = registry.find<core::FeatureFlagService>();
  return flags && flags->isEnabled(u"conversation_audit");
}

bool ChatForwardDelegate::canForward(const im::MessageModel& message) const {
  im::ImService* im = c_.chatService();
  const bool streaming = im && im->isStreamingMessage(message.msgId);
  return canForwardMessage(message, streaming);
}

QList<im::MessageModel> ChatForwardDelegate::selectedMessages() const {
  return selectedForwardableMessages(
      c_.messageView().messages, c_.selectedKeys_.value(),
      [this](const im::MessageModel& message) { return canForward(message); });
}

// ---- Selection

void ChatForwardDelegate::setSelectedKeys(QSet<QString> keys) {
  // The count is read before the move empties `keys`, and is set first, so an observer of the key
  // set already finds the matching count.
  c_.selectedCount_ = keys.size();
  c_.selectedKeys_ = std::move(keys);
}

void ChatForwardDelegate::enterSelectionMode(const im::MessageModel& message) {
  if (!canForward(message)) return;
  const QString key = im::messageIdentityKey(message);
  // Flags of an earlier selection must go first: replacing the key set alone would leave their
  // rows marked.
  c_.clearSelectionFlags();
  c_.selectionMode_ = true;
  setSelectedKeys({key});
  c_.selectedFlag(key) = true;
  c_.mentions().closeMentionPicker();
  c_.cancelReply();
  c_.dismissComposerFocus();
}

void ChatForwardDelegate::exitSelectionMode() {
  c_.clearSelectionFlags();
  setSelectedKeys({});
  c_.selectionMode_ = false;
}

void ChatForwardDelegate::toggleSelection(const im::MessageModel& message) {
  if (!canForward(message)) return;
  const QString key = im::messageIdentityKey(message);
  QSet<QString> keys = c_.selectedKeys_.value();
  // remove returns true only if the key was there, so it serves as the test and the removal in one
  // step.
  if (keys.remove(key)) {
    c_.selectedFlag(key) = false;
  } else {
    keys.insert(key);
    c_.selectedFlag(key) = true;
  }
  // Read before the set is moved away on the next line.
  const bool any = !keys.isEmpty();
  setSelectedKeys(std::move(keys));
  c_.selectionMode_ = any;
}

void ChatForwardDelegate::pruneSelection() {
  // Flags are checked too, since a deselected key leaves its flag object behind, to be dropped
  // below.
  if (c_.selectedKeys_.value().isEmpty() && c_.selectedFlags_.isEmpty()) return;
  const QHash<QString, qsizetype>& listed = c_.messageView().indexByKey;
  QSet<QString> keys = c_.selectedKeys_.value();
  bool changed = false;
  for (auto it = keys.begin(); it != keys.end();) {
    if (listed.contains(*it)) {
      ++it;
      continue;
    }
    // Switched off before the key goes, so whoever still holds the flag sees the deselection. With
    // keys a and b and only b listed, a is cleared and erased, the count becomes 1 and the mode
    // stays on.
    if (const auto flag = c_.selectedFlags_.value(*it); flag && flag->value()) *flag = false;
    it = keys.erase(it);
    changed = true;
  }
  // Runs after the loop above, which turned off the flags of vanished selected keys; only flags
  // that are off and unlisted are erased.
  for (auto it = c_.selectedFlags_.begin(); it != c_.selectedFlags_.end();) {
    if (!listed.contains(it.key()) && !(*it)->value())
      it = c_.selectedFlags_.erase(it);
    else
      ++it;
  }
  const bool any = !keys.isEmpty();
  if (changed) setSelectedKeys(std::move(keys));
  if (!any) c_.selectionMode_ = false;
}

ForwardTranscriptEntry ChatForwardDelegate::transcriptItem(const im::MessageModel& message) const {
  const bool self = isSelfMessage(message, c_.myUserId());
  return {c_.senderDisplayName(c_.isGroup(), self, message.senderId, message.senderType),
          forwardText(message), message.createdAt};
}

QString ChatForwardDelegate::forwardText(const im::MessageModel& message) const {
  return simplifyMentionsForForward(c_.displayTextOf(message.content));
}

bool ChatForwardDelegate::announceIn(const QString& targetSessionId) const {
  return targetSessionId == text::trimmed(c_.sessionId());
}

QString ChatForwardDelegate::auditAgentIdFor(const QString& sessionId) const {
  const QString id = text::trimmed(sessionId);
  im::ImService* im = c_.chatService();
  if (id.isEmpty() || !im) return {};
  if (id == text::trimmed(c_.sessionId())) return c_.targetAgentId();
  // An unknown session, a group or another peer type gives an empty id. The type is trimmed and
  // lowercased first, so " Private " passes.
  const auto session = im->findSession(id);
  if (!session || text::trimmed(session->type).toLower() != u"private" || session->peerType != 2)
    return {};
  return text::trimmed(session->peerId);
}

std::optional<json::Json>
ChatForwardDelegate::auditExtraNow(const QString& targetSessionId,
                                   std::optional<json::Json> extra) const {
  // With the feature off, extra goes back untouched; with it on, withTurnAudit is called even for
  // a switch that is off.
  if (!isConversationAuditFeatureOn(c_.registry())) return extra;
  const QString agent = auditAgentIdFor(targetSessionId);
  ConversationAuditStore& store = ConversationAuditStore::in(c_.registry());
  // The key test comes first, so the store is not asked to observe a pair that has no preference
  // key.
  const bool enabled = ConversationAuditStore::preferenceKey(agent, c_.myUserId()) &&
                       store.observeEnabled(agent, c_.myUserId()).value();
  return withTurnAudit(std::move(extra), enabled);
}

core::Task<std::optional<json::Json>>
ChatForwardDelegate::applyAuditExtra(QString targetSessionId, std::optional<json::Json> extra) {
  co_return auditExtraNow(targetSessionId, std::move(extra));
}

core::Task<int> ChatForwardDelegate::forward(QList<im::MessageModel> messages, ChatForwardMode mode,
                                             QString targetSessionId) {
  const QString target = text::trimmed(targetSessionId);
  if (target.isEmpty()) co_return 0;
  QList<im::MessageModel> list;
  for (const im::MessageModel& message : messages)
    if (canForward(message)) list << message;
  // Stable, so messages with the same time keep the order in which they were passed.
  std::stable_sort(list.begin(), list.end(), &ChatForwardDelegate::compareByTime);
  if (list.isEmpty()) co_return 0;
  // Ends with the controller; the copies sent by then stay sent.
  co_await core::bindTo(&c_);
  const bool announce = announceIn(target);

  if (mode == ChatForwardMode::separate) {
    int count = 0;
    for (const im::MessageModel& message : list) {
      const QString content = forwardText(message);
      if (text::isBlank(content)) continue;
      auto marking = applyAuditExtra(target, forwardedExtra(message.extra));
      std::optional<json::Json> extra = co_await std::move(marking);
      // Looked up after the wait, as the service may have gone meanwhile; the copies stored so far
      // are still reported.
      im::ImService* im = c_.chatService();
      if (!im) co_return count;
      im::SendMessageOptions options;
      options.extra = std::move(extra);
      options.notify = announce;
      auto send = im->sendMessage(content, target, std::move(options));
      const bool stored = co_await std::move(send);
      // A failed copy does not stop the loop. Of three messages, one blank and one not stored, the
      // result is 1.
      if (stored) ++count;
    }
    co_return count;
  }

  QList<ForwardTranscriptEntry> entries;
  for (const im::MessageModel& message : list)
    entries << transcriptItem(message);
  const QString transcript = formatForwardTranscript(
      i18n::tr(u"chat_forward_empty_content"), entries, i18n::tr(u"chat_forward_sender"),
      i18n::tr(u"chat_forward_time"), i18n::tr(u"chat_forward_merged_header"));
  if (text::isBlank(transcript)) co_return 0;
  auto marking = applyAuditExtra(target, std::nullopt);
  std::optional<json::Json> extra = co_await std::move(marking);
  im::ImService* im = c_.chatService();
  if (!im) co_return 0;
  im::SendMessageOptions options;
  options.extra = std::move(extra);
  options.notify = announce;
  auto send = im->sendMessage(transcript, target, std::move(options));
  const bool stored = co_await std::move(send);
  // Counts the messages merged, not the one sent: four in a stored transcript give 4, a failed
  // send gives 0.
  co_return stored ? int(list.size()) : 0;
}

core::Task<int> ChatForwardDelegate::forwardConversationCard(QString targetSessionId) {
  const QString target = text::trimmed(targetSessionId);
  const QString sessionId = text::trimmed(c_.sessionId());
  const QString title = text::trimmed(c_.chatTitle());
  if (sessionId.isEmpty() || title.isEmpty() || target.isEmpty()) co_return 0;
  const bool group = c_.isGroup();
  // A group passes empty strings for the three peer fields, which only a private chat has.
  const cards::CardMessageBuild card = cards::buildConversationCardMessage(
      sessionId, group ? QStringLiteral("group") : QStringLiteral("private"), title,
      group ? QString() : c_.privatePeerUserId(), group ? QString() : c_.names().peerName(),
      group ? QString() : c_.peerAvatar());
  if (!card.ok()) co_return 0;
  co_await core::bindTo(&c_);
  // Starts from an empty object rather than nullopt, so the card carries an object as extra even
  // when the audit feature is off.
  auto marking = applyAuditExtra(target, json::Json::object());
  std::optional<json::Json> extra = co_await std::move(marking);
  im::ImService* im = c_.chatService();
  if (!im) co_return 0;
  im::SendMessageOptions options;
  options.extra = std::move(extra);
  // The content is dereferenced only because ok() was checked above. Unlike forward, notify keeps
  // its default here.
  auto send = im->sendMessage(card.content->text, target, std::move(options));
  const bool stored = co_await std::move(send);
  co_return stored ? 1 : 0;
}

} // namespace yorb::chat
