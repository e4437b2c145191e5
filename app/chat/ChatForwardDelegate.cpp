#include "chat/ChatForwardDelegate.h"

#include "agents/AgentService.h"
#include "cards/CardMessageBuilders.h"
#include "chat/ChatController.h"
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

namespace {

void sortByCreatedAt(QList<im::MessageModel>& messages) {
  std::stable_sort(messages.begin(), messages.end(),
                   [](const im::MessageModel& a, const im::MessageModel& b) {
                     return a.createdAt < b.createdAt;
                   });
}

} // namespace

bool isConversationAuditFeatureOn(core::ServiceRegistry& registry) {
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
      c_.messageView().messages, c_.selectedKeys_,
      [this](const im::MessageModel& message) { return canForward(message); });
}

QList<ChatForwardTarget> ChatForwardDelegate::forwardTargets() const {
  QList<ChatForwardTarget> targets;
  im::ImService* im = c_.chatService();
  if (!im) return targets;
  for (const im::SessionModel& session : im->sessionList().items()) {
    const QString id = text::trimmed(session.sessionId);
    if (id.isEmpty()) continue;
    ChatForwardTarget target;
    target.sessionId = id;
    target.title = forwardTargetTitle(session);
    target.avatarUrl = forwardTargetAvatarUrl(session);
    target.avatarKey = forwardTargetAvatarKey(session);
    target.subtitle = text::trimmed(richtext::previewText(session.lastMessage));
    target.isGroup = session.type == u"group";
    target.lastActivityAt = session.activityTime();
    target.peerId = session.peerId;
    target.peerType = session.peerType;
    target.peerNickname = session.peerNickname;
    targets << target;
  }
  std::stable_sort(targets.begin(), targets.end(),
                   [](const ChatForwardTarget& a, const ChatForwardTarget& b) {
                     return a.lastActivityAt > b.lastActivityAt;
                   });
  return targets;
}

// As the conversation list names a session: a private one after its peer, an untitled one by
// the translated placeholder rather than its id.
QString ChatForwardDelegate::forwardTargetTitle(const im::SessionModel& session) const {
  const QString id = text::trimmed(session.sessionId);
  if (session.type != u"private") {
    const QString title = c_.chatService() ? text::trimmed(c_.chatService()->sessionDisplayTitle(
                                                 session.sessionId, session.title, session.type))
                                           : QString();
    return title.isEmpty() ? id : title;
  }
  for (const QString& name : {session.peerNickname, session.peerUsername})
    if (!text::trimmed(name).isEmpty()) return text::trimmed(name);
  const QString peer = text::trimmed(session.peerId);
  if (session.peerType != 2 && !peer.isEmpty() && c_.friendService_) {
    const QString name = text::trimmed(c_.friendService_->displayNameOf(peer).value_or(QString()));
    if (!name.isEmpty()) return name;
  }
  if (session.peerType == 2) {
    const QString title = text::trimmed(richtext::previewTitleText(session.title));
    if (!title.isEmpty() && title != id) return title;
  }
  return i18n::tr(u"conversations_thread_untitled");
}

QString ChatForwardDelegate::forwardTargetAvatarUrl(const im::SessionModel& session) const {
  if (session.type == u"group") return {};
  const QString peer = text::trimmed(session.peerId);
  if (session.peerType == 2) {
    if (const agents::AgentService* service = c_.agentService_)
      for (const agents::Agent& agent : service->agents.value())
        if (agent.id == peer) return agent.profile.avatarUrl;
    return {};
  }
  if (!c_.friendService_) return {};
  return c_.friendService_->avatarUrlFor(peer.isEmpty() ? session.sessionId : peer)
      .value_or(QString());
}

QString ChatForwardDelegate::forwardTargetAvatarKey(const im::SessionModel& session) const {
  const QString id = text::trimmed(session.sessionId);
  if (session.type == u"private") {
    const QString peer = text::trimmed(session.peerId);
    if (peer.isEmpty()) return id;
    return session.peerType == 2 ? QStringLiteral("agent:") + peer : peer;
  }
  return id.isEmpty() ? session.title : id;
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
  const auto session = im->findSession(id);
  if (!session || text::trimmed(session->type).toLower() != u"private" || session->peerType != 2)
    return {};
  return text::trimmed(session->peerId);
}

std::optional<json::Json>
ChatForwardDelegate::auditExtraNow(const QString& targetSessionId,
                                   std::optional<json::Json> extra) const {
  if (!isConversationAuditFeatureOn(c_.registry())) return extra;
  const QString agent = auditAgentIdFor(targetSessionId);
  ConversationAuditStore& store = ConversationAuditStore::in(c_.registry());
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
  sortByCreatedAt(list);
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
      im::ImService* im = c_.chatService();
      if (!im) co_return count;
      im::SendMessageOptions options;
      options.extra = std::move(extra);
      options.notify = announce;
      auto insert = im->insertLocalStub(content, target, std::move(options));
      co_await std::move(insert);
      ++count;
    }
    co_return count;
  }

  QList<ForwardTranscriptEntry> entries;
  const QString me = c_.myUserId();
  for (const im::MessageModel& message : list) {
    const bool self = isSelfMessage(message, me);
    entries << ForwardTranscriptEntry{
        c_.senderDisplayName(c_.isGroup(), self, message.senderId, message.senderType),
        forwardText(message), message.createdAt};
  }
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
  co_await std::move(send);
  co_return int(list.size());
}

core::Task<int> ChatForwardDelegate::forwardConversationCard(QString targetSessionId) {
  const QString target = text::trimmed(targetSessionId);
  const QString sessionId = text::trimmed(c_.sessionId());
  const QString title = text::trimmed(c_.chatTitle());
  if (sessionId.isEmpty() || title.isEmpty() || target.isEmpty()) co_return 0;
  const bool group = c_.isGroup();
  const cards::CardMessageBuild card = cards::buildConversationCardMessage(
      sessionId, group ? QStringLiteral("group") : QStringLiteral("private"), title,
      group ? QString() : c_.privatePeerUserId(), group ? QString() : c_.names().peerName(),
      group ? QString() : c_.peerAvatar());
  if (!card.ok()) co_return 0;
  co_await core::bindTo(&c_);
  auto marking = applyAuditExtra(target, json::Json::object());
  std::optional<json::Json> extra = co_await std::move(marking);
  im::ImService* im = c_.chatService();
  if (!im) co_return 0;
  im::SendMessageOptions options;
  options.extra = std::move(extra);
  auto send = im->sendMessage(card.content->text, target, std::move(options));
  co_await std::move(send);
  co_return 1;
}

} // namespace yorb::chat
