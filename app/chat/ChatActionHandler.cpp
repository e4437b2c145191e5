/*
 * Carries out what a user picks on a chat card. perform checks who posted the card and dispatches
 * by its type; the exec, question and open-session paths validate their input and end in
 * sendToOpenSession, the shared route to the chat service. openCard handles plain taps that
 * navigate instead of sending. Chat state such as the session id, approval claims and the bound
 * directory is reached through the host, which must outlive the handler because only a reference
 * is kept.
 */
#include "chat/ChatActionHandler.h"

#include "cards/OpenSessionLink.h"
#include "core/i18n/Translations.h"
#include "core/log/Log.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"
#include "im/ImService.h"
#include "richtext/ChatMessagePreview.h"

namespace yorb::chat {

namespace {

using cards::ChatMessageCardActionResult;
using Result = cards::ChatMessageCardActionResult;

// Shows the failure's text as an error toast and gives it back as the result's message.
Result failedWithToast(QStringView key) {
  const QString text = i18n::tr(key);
  core::requestToast(text, true);
  return Result::failed(text);
}

} // namespace

// Without a chat service the message counts as not found, which postedByAgent in turn reads as not
// posted by an agent.
std::optional<im::MessageModel> ChatActionHost::shownMessage(const QString& messageId) const {
  im::ImService* im = chatService();
  return im ? im->findLiveMessage(messageId) : std::nullopt;
}

ChatActionHandler::ChatActionHandler(ChatActionHost& host, QObject* parent)
    : QObject(parent), host_(host) {}

// Fails closed: a blank id, a message the host cannot find and a sender type other than 2 all give
// false, and perform then ignores an actionable card.
bool ChatActionHandler::postedByAgent(const QString& messageId) const {
  const QString id = text::trimmed(messageId);
  if (id.isEmpty()) return false;
  const auto message = host_.shownMessage(id);
  return message && message->senderType == 2;
}

core::Task<Result> ChatActionHandler::perform(cards::ChatMessageCardAction action) {
  co_await core::bindTo(this);
  const cards::ChatMessageCardType type = action.card.type();
  if (cards::isActionableCardType(type) && !postedByAgent(action.messageId)) {
    core::writeLog(QStringLiteral("ℹ️ card action ignored: the card was not posted by an agent "
                                  "message_id=") +
                   action.messageId);
    co_return Result::ignored();
  }
  switch (type) {
  case cards::ChatMessageCardType::execApproval: {
    auto submit = submitExecDecision(*action.card.as<cards::ChatExecApprovalCard>(), action.value);
    co_return co_await std::move(submit);
  }
  // Submitted means only that the call was requested here; nothing waits for it to start.
  case cards::ChatMessageCardType::callOwner:
    host_.requestAgentVoiceCall();
    co_return Result::submitted();
  case cards::ChatMessageCardType::agentQuestion: {
    auto submit = submitQuestionReply(action.value);
    co_return co_await std::move(submit);
  }
  case cards::ChatMessageCardType::agentOpenSession: {
    auto submit = submitOpenSession(std::move(action));
    co_return co_await std::move(submit);
  }
  default:
    co_return Result::ignored();
  }
}

// Reads the session id when it runs, so the text goes to the session open at that moment. A
// missing service or blank id gives false, like a failed send, and callers need only one failure
// path.
core::Task<bool> ChatActionHandler::sendToOpenSession(QString text,
                                                      std::optional<QString> quotedMessageId) {
  co_await core::bindTo(this);
  im::ImService* im = host_.chatService();
  const QString sessionId = text::trimmed(host_.sessionId());
  if (!im || sessionId.isEmpty()) co_return false;
  im::SendMessageOptions options;
  options.extra = host_.applyAuditExtra(sessionId, std::nullopt);
  options.quotedMessageId = std::move(quotedMessageId);
  options.notify = false;
  auto send = im->sendMessage(std::move(text), sessionId, std::move(options));
  const bool stored = co_await std::move(send);
  co_return stored;
}

// An approval moves from claimed to sent, or back to released. The blank session and disallowed
// decision checks come before the claim, so those early returns have nothing to release and show
// no toast.
core::Task<Result> ChatActionHandler::submitExecDecision(cards::ChatExecApprovalCard card,
                                                         QString decision) {
  co_await core::bindTo(this);
  if (text::isBlank(host_.sessionId())) co_return Result::failed();
  const QString word = text::trimmed(decision);
  if (!card.allowsDecision(word)) co_return Result::failed();
  // Taken before the first wait: a second tap on a card of this approval is ignored from now on.
  if (!host_.beginApprovalSubmit(card)) co_return Result::ignored();
  const cards::CardBuildResult message = card.decisionMessage(word);
  // Stays false when the decision message cannot be built, so a build failure takes the same
  // release and toast path as a failed send.
  bool sent = false;
  if (message.ok()) {
    auto send = sendToOpenSession(message.text(), std::nullopt);
    sent = co_await std::move(send);
  }
  // On success the claim is kept, so the approval stays answered. Only the failure path below
  // releases it, which lets the user try again.
  if (sent) co_return Result::submitted();
  host_.releaseApprovalSubmit(card);
  co_return failedWithToast(u"chat_message_card_exec_approval_submit_failed");
}

core::Task<Result> ChatActionHandler::submitQuestionReply(QString link) {
  co_await core::bindTo(this);
  const QString text = text::trimmed(link);
  if (text::isBlank(host_.sessionId()) || text.isEmpty()) co_return Result::failed();
  auto send = sendToOpenSession(text, std::nullopt);
  if (co_await std::move(send)) co_return Result::submitted();
  co_return failedWithToast(u"chat_message_card_agent_question_submit_failed");
}

// The action's value is already a link and is sent as it is, quoting the card's message when its
// id is not blank. sendOpenSessionLink starts from a path instead and quotes nothing.
core::Task<Result> ChatActionHandler::submitOpenSession(cards::ChatMessageCardAction action) {
  co_await core::bindTo(this);
  const QString link = text::trimmed(action.value);
  if (text::isBlank(host_.sessionId()) || link.isEmpty()) co_return Result::failed();
  const QString quoted = text::trimmed(action.messageId);
  auto send =
      sendToOpenSession(link, quoted.isEmpty() ? std::nullopt : std::optional<QString>(quoted));
  if (!co_await std::move(send))
    co_return failedWithToast(u"chat_message_card_agent_open_session_submit_failed");
  // Comes after the send succeeded, so a failed attempt leaves the remembered directory unchanged.
  // The path has to be read back out of the link here.
  host_.rememberBoundDirectory(richtext::openSessionCwdFromLink(link));
  co_return Result::submitted();
}

core::Task<bool> ChatActionHandler::sendOpenSessionLink(QString path) {
  co_await core::bindTo(this);
  const QString cwd = text::trimmed(path);
  if (text::isBlank(host_.sessionId()) || cwd.isEmpty()) co_return false;
  const cards::CardBuildResult link = cards::buildOpenSessionUri(cwd);
  // A path that cannot be made into a link leaves this false and ends in the same toast as a
  // failed send.
  bool sent = false;
  if (link.ok()) {
    auto send = sendToOpenSession(link.text(), std::nullopt);
    sent = co_await std::move(send);
  }
  if (!sent) {
    core::requestToast(i18n::tr(u"chat_message_card_agent_open_session_submit_failed"), true);
    co_return false;
  }
  host_.rememberBoundDirectory(cwd);
  co_return true;
}

// A blank session id or title ends silently, while a session that is not found or has another type
// is reported by toast. Nothing is opened unless all checks pass.
core::Task<void> ChatActionHandler::openConversationCard(cards::ChatConversationCard card) {
  co_await core::bindTo(this);
  const QString sessionId = text::trimmed(card.sessionId);
  if (sessionId.isEmpty()) co_return;
  const QString title = text::trimmed(card.displayTitle());
  if (title.isEmpty()) co_return;
  const QString type = card.sessionTypeName();
  im::ImService* im = host_.chatService();
  // No chat service gives an empty result too, so it is reported as a missing session.
  const auto session = im ? im->findSession(sessionId) : std::nullopt;
  if (!session) {
    core::requestToast(i18n::tr(u"chat_card_session_missing"), true);
    co_return;
  }
  // The type passed to openChatPage comes from the card, so it must match the stored session's
  // type first.
  if (session->type != type) {
    core::requestToast(i18n::tr(u"chat_card_session_type_mismatch"), true);
    co_return;
  }
  host_.openChatPage(sessionId, title, type);
}

core::Task<void> ChatActionHandler::openCard(cards::ChatMessageCard card) {
  co_await core::bindTo(this);
  // A profile card ends here even when its user id is blank, in which case nothing opens.
  if (const auto* profile = card.as<cards::ChatUserProfileCard>()) {
    if (!text::isBlank(profile->userId)) host_.openUserProfile(*profile);
    co_return;
  }
  if (const auto* conversation = card.as<cards::ChatConversationCard>()) {
    auto open = openConversationCard(*conversation);
    co_await std::move(open);
  }
}

} // namespace yorb::chat
