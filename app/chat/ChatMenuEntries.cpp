#include "chat/ChatMenuEntries.h"

#include "chat/ChatController.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatPageRules.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"

#include <QRegularExpression>

namespace yorb::chat {

namespace {

void toast(QStringView key, bool error) {
  core::requestToast(i18n::tr(key), error);
}

core::Task<bool> ask(const ChatGroupPrompts& prompts, ChatGroupPrompts::Confirm question) {
  if (!prompts.confirm) co_return false;
  core::Task<bool> answer = prompts.confirm(std::move(question));
  co_return co_await answer;
}

} // namespace

ChatMenuFacts chatMenuFacts(const ChatController& c) {
  return ChatMenuFacts{c.sessionType(), c.group().myRole(), c.sessionId(), c.chatTitle()};
}

QList<ChatMenuEntry> chatMenuEntries(const ChatMenuFacts& facts) {
  const bool group = facts.sessionType == u"group";
  const bool adminOrOwner = facts.myRole == kAdminRole || facts.myRole == kOwnerRole;
  const QString id = text::trimmed(facts.sessionId);
  const bool canShare = !id.isEmpty() && !text::trimmed(facts.chatTitle).isEmpty();
  QList<ChatMenuEntry> entries;
  if (group) entries << ChatMenuEntry::members << ChatMenuEntry::groupNickname;
  if (group && adminOrOwner) entries << ChatMenuEntry::runtimeSettings << ChatMenuEntry::groupQr;
  if (canShare) entries << ChatMenuEntry::forwardCard;
  if (!group) entries << ChatMenuEntry::convertToGroup;
  entries << ChatMenuEntry::rename << ChatMenuEntry::favorite << ChatMenuEntry::aiDelegate
          << ChatMenuEntry::voiceDelegate << ChatMenuEntry::notifications;
  if (group && !id.isEmpty()) entries << ChatMenuEntry::report;
  if (facts.myRole == kOwnerRole) entries << ChatMenuEntry::dissolve;
  entries << ChatMenuEntry::webhooks << ChatMenuEntry::deleteConversation;
  return entries;
}

QString chatMenuMembersLabel(qint64 memberCount) {
  if (memberCount < 1) return i18n::tr(u"chat_group");
  return memberCountText(memberCount);
}

QString normalizeSessionTitle(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QString joined = text.split(blanks, Qt::SkipEmptyParts).join(u' ').trimmed();
  const QList<uint> points = joined.toUcs4();
  if (points.size() <= kSessionTitleMaxLength) return joined;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()),
                           kSessionTitleMaxLength);
}

core::Task<void> runRenameChat(ChatController& c, ChatGroupPrompts prompts) {
  if (!prompts.textInput) co_return;
  ChatController* chat = &c;
  co_await core::bindTo(chat);
  ChatGroupPrompts::TextInput question{i18n::tr(u"chat_rename"),
                                       i18n::tr(u"chat_rename_input_hint"), chat->chatTitle(),
                                       i18n::tr(u"chat_rename_empty_hint"), kSessionTitleMaxLength};
  core::Task<std::optional<QString>> asking = prompts.textInput(std::move(question));
  const std::optional<QString> title = co_await asking;
  if (!title) co_return;
  core::Task<bool> renaming = chat->group().renameCurrentSession(*title);
  const bool renamed = co_await renaming;
  toast(renamed ? u"chat_rename_success" : u"chat_rename_failed", !renamed);
}

core::Task<void> runDissolveGroup(ChatController& c, ChatGroupPrompts prompts,
                                  std::function<void()> leave) {
  ChatController* chat = &c;
  co_await core::bindTo(chat);
  ChatGroupPrompts::Confirm question{i18n::tr(u"common_confirm"),
                                     i18n::tr(u"chat_dissolve_group_confirm"),
                                     i18n::tr(u"chat_dissolve_group"), true};
  core::Task<bool> confirming = ask(prompts, std::move(question));
  if (!co_await confirming) co_return;
  core::Task<bool> dissolving = chat->group().dissolveCurrentGroup();
  const bool dissolved = co_await dissolving;
  if (!dissolved) {
    toast(u"chat_dissolve_group_failed", true);
    co_return;
  }
  toast(u"chat_group_dissolved", false);
  if (leave) leave();
}

core::Task<void> runDeleteConversation(ChatController& c, ChatGroupPrompts prompts,
                                       std::function<void()> leave) {
  ChatController* chat = &c;
  co_await core::bindTo(chat);
  ChatGroupPrompts::Confirm question{i18n::tr(u"common_confirm"),
                                     i18n::tr(u"conversations_delete_confirm") + u'\n' +
                                         i18n::tr(u"conversations_delete_all_devices"),
                                     i18n::tr(u"common_delete"), true};
  core::Task<bool> confirming = ask(prompts, std::move(question));
  if (!co_await confirming) co_return;
  const QString id = text::trimmed(chat->sessionId());
  if (im::ImService* im = chat->chatService(); im && !id.isEmpty()) {
    core::Task<void> deleting = im->applySessionDeletion(id);
    co_await deleting;
  }
  if (leave) leave();
}

bool isSessionMuted(const ChatController& c) {
  const QString id = text::trimmed(c.sessionId());
  im::ImService* im = c.chatService();
  if (id.isEmpty() || !im) return false;
  const std::optional<im::SessionModel> session = im->findSession(id);
  return session && session->isMuted;
}

core::Task<void> chooseSessionMuted(ChatController& c, bool muted) {
  if (muted == isSessionMuted(c)) co_return;
  const QString id = text::trimmed(c.sessionId());
  im::ImService* im = c.chatService();
  bool done = false;
  if (im && !id.isEmpty()) {
    core::Task<bool> setting = im->setSessionMuted(id, muted);
    done = co_await setting;
  }
  if (!done) {
    toast(u"chat_notification_update_failed", true);
    co_return;
  }
  toast(muted ? u"chat_notification_disable_success" : u"chat_notification_enable_success", false);
}

bool sendVoiceDelegateStart(ChatController& c, const QString& agentId) {
  im::ImService* im = c.chatService();
  if (!im) return false;
  return im->send(nlohmann::json{{"cmd", "call:voice_delegate_start"},
                                 {"payload",
                                  {{"session_id", c.sessionId().toStdString()},
                                   {"agent_id", agentId.toStdString()}}}},
                  true);
}

bool sendVoiceDelegateStop(ChatController& c) {
  im::ImService* im = c.chatService();
  if (!im) return false;
  return im->send(nlohmann::json{{"cmd", "call:voice_delegate_stop"},
                                 {"payload", {{"session_id", c.sessionId().toStdString()}}}},
                  true);
}

} // namespace yorb::chat
