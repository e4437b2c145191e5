/*
 * Tells chat control traffic from ordinary messages by text and by sender. The text test trims the
 * message and uses cheap prefix checks to keep most text away from the regular expressions and the
 * card parsers. The message test adds the condition on the sender. The agent and terminal-state
 * tests also serve the resolver that folds status cards into earlier cards.
 */
#include "cards/CardControlMessages.h"

#include "cards/OpenSessionLink.h"
#include "core/text/EcmaRegex.h"
#include "core/text/TextTrim.h"
#include "records/MessageModel.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCardLink.h"

namespace yorb::cards {

namespace {

using text::EcmaRegex;

// Both anchors make the marker the whole text, and dotAll lets its payload span lines. The payload
// needs at least one character.
const EcmaRegex& resolutionMarkerPattern() {
  static const EcmaRegex re(u"^\\[\\[exec-approval-resolution\\|(.+)\\]\\]$", EcmaRegex::dotAll);
  return re;
}

// Not anchored at the end: "/Approve 42 once" matches, a bare "/approve" does not.
const EcmaRegex& approvalCommandPattern() {
  static const EcmaRegex re(u"^/(approve|yorb\\s+approval)\\s+\\S+", EcmaRegex::ignoreCase);
  return re;
}

} // namespace

bool isHiddenCardControlMessage(QStringView messageText) {
  const QStringView text = text::trimmedView(messageText);
  if (text.isEmpty()) return false;
  if (text.startsWith(u"[[") && resolutionMarkerPattern().test(text)) return true;
  if (text.startsWith(u'/') && approvalCommandPattern().test(text)) return true;
  if (isOpenSessionLink(text)) return true;
  // A link that gives a card stays visible, and so does one that not even the link parser accepts.
  if (text.startsWith(u"yorb://card/"))
    return !ChatMessageCard::fromUri(text) && ChatMessageCardLink::parse(text).has_value();
  return false;
}

bool isAgentMessage(const im::MessageModel& message) {
  return message.senderType == 2;
}

bool isOwnMessage(const im::MessageModel& message, QStringView selfId) {
  if (message.senderType == 2) return false;
  const QStringView sender = text::trimmedView(message.senderId);
  // A message sent from this client is stored under "me" until the service's copy replaces it.
  if (sender == u"me") return true;
  // Without the empty test, a blank `selfId` would claim every message with a blank sender id.
  const QStringView self = text::trimmedView(selfId);
  return !self.isEmpty() && sender == self;
}

bool isHiddenCardControlMessage(const im::MessageModel& message, QStringView selfId) {
  return (isAgentMessage(message) || isOwnMessage(message, selfId)) &&
         isHiddenCardControlMessage(message.content);
}

bool isTerminalApprovalState(QStringView status) {
  for (QStringView terminal :
       {u"approval-expired", u"approval-forwarded", u"approval-unavailable", u"resolved-allow-once",
        u"resolved-allow-always", u"resolved-allow-rule", u"resolved-deny"})
    if (status == terminal) return true;
  return false;
}

} // namespace yorb::cards
