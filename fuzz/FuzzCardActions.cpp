// The actions of a chat's cards: the messages a card action sends (exec decisions, question
// replies, open-session links, accept and cancel), the cards this client composes, and the readers
// of the action messages. The input's first line is read as a message of the chat, the lines
// after it are the arguments the user gives. A read action, written and read again, is the same;
// an action the builders refuse says why; what they build reads back as what was asked for.
#include "FuzzSupport.h"

#include "cards/AgentQuestionReply.h"
#include "cards/AgentQuestionReplyLink.h"
#include "cards/CardControlMessages.h"
#include "cards/CardMessageBuilders.h"
#include "cards/OpenSessionLink.h"
#include "core/text/TextTrim.h"
#include "records/cards/ChatMessageCard.h"
#include "records/cards/ChatMessageCards.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace yorb::fuzz {

namespace {

using namespace yorb::cards;
using OrderedJson = nlohmann::ordered_json;

std::string utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// A refusal says why: a message always, and the refused argument for an argument error.
void checkRefusal(const CardBuildResult& result, const QString& detail) {
  // Every refused build passes through here, so the rule is the same for all builders: no text
  // that could be sent by mistake, and a message that is not empty.
  YORB_FUZZ_CHECK(result.text().isEmpty() && !result.message().isEmpty(),
                  "a refused action says why", detail);
  // Only the reply link's missing answer is no single argument's fault.
  const bool named = result.error() != CardBuildResult::Error::argument ||
                     !result.argumentName().isEmpty() ||
                     result.message() == u"response or action required";
  YORB_FUZZ_CHECK(named, "an argument error names its argument", result.message());
}

// The link that sends `reply` again.
CardBuildResult written(const AgentQuestionReply& reply) {
  // The forms are tried in the order action, single value, map, and just one is written. A parsed
  // reply that held both an action and a value would lose the value here and fail the comparison
  // in checkReadActions, so that check also holds replies to one form.
  if (!reply.action.isEmpty()) return buildAgentQuestionReplyUri(reply.requestId, reply.action);
  if (!reply.value.isEmpty())
    return buildAgentQuestionReplyUri(
        reply.requestId, {}, OrderedJson{{"type", "single"}, {"value", utf8(reply.value)}});
  // Entries are written in the key order of the map, so {a: 1, b: 2} becomes two objects, a before
  // b.
  OrderedJson entries = OrderedJson::array();
  for (auto it = reply.entries.cbegin(); it != reply.entries.cend(); ++it)
    entries.push_back(OrderedJson{{"key", utf8(it.key())}, {"value", utf8(it.value())}});
  return buildAgentQuestionReplyUri(reply.requestId, {},
                                    OrderedJson{{"type", "map"}, {"entries", entries}});
}

// The link must be built and must count as a hidden control message before it is parsed. A link
// that does not parse comes back as an empty optional, so the callers have to test the result
// before using it.
std::optional<AgentQuestionReply> readReply(const CardBuildResult& link, const QString& detail) {
  YORB_FUZZ_CHECK(link.ok(), "a reply link is built",
                  detail + QStringLiteral(": ") + link.message());
  YORB_FUZZ_CHECK(isHiddenCardControlMessage(link.text()), "a reply link is a control message",
                  link.text());
  return AgentQuestionReply::parse(link.text());
}

// Text that is neither kind of action passes without a check. Replies and links are compared as
// parsed values and not as strings, since the rebuilt link may spell the same content differently
// from the text that came in.
void checkReadActions(const QString& text) {
  if (const auto reply = AgentQuestionReply::parse(text)) {
    YORB_FUZZ_CHECK(AgentQuestionReply::parse(text) == reply, "a reply reads the same twice");
    const auto again = readReply(written(*reply), reply->requestId);
    YORB_FUZZ_CHECK(again == reply, "a written reply reads back the same", text);
  }
  if (const auto link = OpenSessionLink::parse(text)) {
    YORB_FUZZ_CHECK(!link->cwd.isEmpty() && link->cwd == text::trimmed(link->cwd) &&
                        link->cardInstanceId == text::trimmed(link->cardInstanceId),
                    "an open-session link's fields are trimmed, its directory given", text);
    const CardBuildResult built = buildOpenSessionUri(link->cwd, link->cardInstanceId);
    YORB_FUZZ_CHECK(built.ok() && isOpenSessionLink(built.text()),
                    "an open-session link is written again", built.message());
    YORB_FUZZ_CHECK(OpenSessionLink::parse(built.text()) == link,
                    "a written open-session link reads back the same", built.text());
  }
}

// Missing lines read as empty strings, so a short input still reaches every builder and exercises
// the refusals for blank arguments.
QString arg(const QStringList& args, qsizetype i) {
  return i < args.size() ? args[i] : QString();
}

// The builders on the user's arguments, whatever card the chat holds.
void checkBuilders(const QStringList& args) {
  // The same few lines play several parts: the first is in turn a directory, a request id, a
  // session id and a user id. One input therefore tests all the builders.
  const QString a0 = arg(args, 0), a1 = arg(args, 1), a2 = arg(args, 2);

  const CardBuildResult open = buildOpenSessionUri(a0, a1);
  // A blank directory must be refused with the argument's name; any other must come back trimmed,
  // so " /tmp " is expected to read back as "/tmp".
  if (text::isBlank(a0)) {
    checkRefusal(open, a0);
    YORB_FUZZ_CHECK(open.argumentName() == u"cwd", "an empty directory is refused by name");
  } else {
    const auto link = OpenSessionLink::parse(open.text());
    YORB_FUZZ_CHECK(link && link->cwd == text::trimmed(a0) &&
                        link->cardInstanceId == text::trimmed(a1),
                    "a built open-session link reads back as asked", open.text());
  }

  const CardBuildResult single =
      buildAgentQuestionReplyUri(a0, {}, OrderedJson{{"type", "single"}, {"value", utf8(a1)}});
  if (text::isBlank(a0)) {
    checkRefusal(single, a0);
    YORB_FUZZ_CHECK(single.argumentName() == u"requestId", "an empty request is refused by name");
  } else if (!text::isBlank(a1)) {
    const auto reply = readReply(single, a0);
    YORB_FUZZ_CHECK(reply && reply->requestId == text::trimmed(a0) &&
                        reply->value == text::trimmed(a1) && reply->action.isEmpty(),
                    "a built answer reads back as asked", single.text());
  }
  const CardBuildResult none = buildAgentQuestionReplyUri(a0, a2);
  // With a request id, no response and a blank action there is nothing to send, which is the one
  // argument refusal that checkRefusal lets pass without an argument name. A third line that is
  // not blank may be accepted or refused.
  if (!text::isBlank(a0) && text::isBlank(a2)) checkRefusal(none, a2);
  for (const char16_t* verb : {u"accept", u"cancel"}) {
    const CardBuildResult built = buildAgentQuestionReplyUri(a0, QStringView(verb));
    // The build comes before this test, so the builder is also run with a blank request id, though
    // its result is then not judged.
    if (text::isBlank(a0)) continue;
    const auto reply = readReply(built, a0);
    YORB_FUZZ_CHECK(reply && reply->action == QStringView(verb) && reply->value.isEmpty(),
                    "a built accept or cancel reads back as asked", built.text());
  }

  const CardMessageBuild conversation =
      buildConversationCardMessage(a0, a1, a2, arg(args, 3), arg(args, 4), arg(args, 5));
  if (!conversation.ok()) {
    YORB_FUZZ_CHECK(!conversation.argumentName.isEmpty() && !conversation.message.isEmpty(),
                    "a refused conversation card says why");
  } else {
    // The card is read back from the message text, the same way as a received one. The pointer is
    // null when the text is no card or a card of another kind, and the check below fails on that.
    // Of the six arguments only the first three are compared.
    const auto card = ChatMessageCard::fromMessageText(conversation.content->text);
    const ChatConversationCard* read = card ? card->as<ChatConversationCard>() : nullptr;
    YORB_FUZZ_CHECK(read && read->sessionId == text::trimmed(a0) &&
                        read->sessionType == text::trimmed(a1) && read->title == text::trimmed(a2),
                    "a built conversation card reads back as asked", conversation.content->text);
  }
  // The length of the third line picks the type, so the input can reach 0 to 3: a line of 6
  // characters gives 2.
  const int peerType = a2.size() % 4;
  const CardMessageBuild profile = buildUserProfileCardMessage(a0, a1, peerType, a2);
  if (!profile.ok()) {
    YORB_FUZZ_CHECK(!profile.argumentName.isEmpty() && !profile.message.isEmpty(),
                    "a refused profile card says why");
  } else {
    const auto card = ChatMessageCard::fromMessageText(profile.content->text);
    const ChatUserProfileCard* read = card ? card->as<ChatUserProfileCard>() : nullptr;
    YORB_FUZZ_CHECK(read && read->userId == text::trimmed(a0) &&
                        read->nickname == text::trimmed(a1) && read->peerType == peerType,
                    "a built profile card reads back as asked", profile.content->text);
  }
}

void checkExecApproval(const ChatExecApprovalCard& card, const QStringList& args) {
  // The card's own decisions come first and the user's lines after them, so words the card offers
  // and words it does not are both tried.
  QStringList words = card.allowedDecisions;
  words += args;
  for (const QString& word : words) {
    const CardBuildResult message = card.decisionMessage(word);
    // The word is trimmed for this question but handed to the card as typed. A padded word whose
    // trimmed form is offered must therefore not be refused as an unknown decision; the only
    // refusal left to it is the state error below.
    if (!card.allowsDecision(text::trimmedView(word))) {
      checkRefusal(message, word);
      YORB_FUZZ_CHECK(message.argumentName() == u"decision", "a decision not offered is refused",
                      word);
      continue;
    }
    if (!message.ok()) {
      checkRefusal(message, word);
      YORB_FUZZ_CHECK(message.error() == CardBuildResult::Error::state,
                      "an allowed decision is refused only for the card's missing identifiers",
                      message.message());
      continue;
    }
    YORB_FUZZ_CHECK(!message.text().isEmpty(), "a decision sends a text", word);
    const CardBuildResult marker = card.resolutionMarker(word);
    // A marker may be refused even where the decision itself was sent, so only a marker that was
    // built is checked.
    if (marker.ok())
      YORB_FUZZ_CHECK(isHiddenCardControlMessage(marker.text()),
                      "a resolution marker is a control message", marker.text());
  }
}

void checkQuestion(const ChatAgentQuestionCard& card, const QStringList& args) {
  // A url card is answered by accept or cancel alone, so the form and quick replies below are not
  // tried on it.
  if (card.isUrlMode()) {
    for (const CardBuildResult& built : {card.acceptUri(), card.cancelUri()}) {
      if (!built.ok()) {
        checkRefusal(built, card.requestId);
        continue;
      }
      const auto reply = AgentQuestionReply::parse(built.text());
      YORB_FUZZ_CHECK(reply && reply->requestId == text::trimmed(card.requestId),
                      "a url card's answer names its request", built.text());
    }
    return;
  }
  QMap<qint64, QString> answers;
  // Answers are keyed by each question's own index and not by its place in the list: questions
  // with indexes 4 and 7 take the first and second line. If two questions share an index, the
  // later line replaces the earlier one. Questions beyond the last line get an empty answer.
  for (qsizetype i = 0; i < card.questions.size(); ++i)
    answers.insert(card.questions[i].index, arg(args, i));
  const CardBuildResult reply = card.replyUriForAnswers(answers);
  if (!reply.ok()) {
    checkRefusal(reply, card.requestId);
  } else {
    const auto read = AgentQuestionReply::parse(reply.text());
    // Only the request is compared here, not the single answers.
    YORB_FUZZ_CHECK(read && read->requestId == text::trimmed(card.requestId),
                    "a form's answers name its request", reply.text());
  }
  // constFirst() below needs a question to be there, so supportsQuickReply() has to be false for a
  // card without questions.
  if (!card.supportsQuickReply()) return;
  QStringList options = card.questions.constFirst().options;
  // The user's first line joins the offered options, so a text the card may not offer is tried
  // too. It can be refused, but then with a reason.
  options += arg(args, 0);
  for (const QString& option : options) {
    const CardBuildResult quick = card.quickReplyUri(option);
    if (!quick.ok()) {
      checkRefusal(quick, option);
      continue;
    }
    const auto read = AgentQuestionReply::parse(quick.text());
    const QString answer = text::trimmed(option);
    // A quick answer may travel as the single value or as one of the map's entries, and either
    // form is accepted as long as the trimmed option is in it.
    YORB_FUZZ_CHECK(read && (read->value == answer || read->entries.values().contains(answer)),
                    "a quick answer reads back as chosen", quick.text());
  }
}

void checkCardActions(const QString& message, const QStringList& args) {
  const auto card = ChatMessageCard::fromMessageText(message);
  // A message that holds no card ends here; the builders have already been run by then, as they do
  // not depend on the card.
  if (!card) return;
  if (const auto* exec = card->as<ChatExecApprovalCard>()) checkExecApproval(*exec, args);
  if (const auto* question = card->as<ChatAgentQuestionCard>()) checkQuestion(*question, args);
  if (const auto* open = card->as<ChatAgentOpenSessionCard>()) {
    const CardBuildResult built = openSessionUriForCard(*open, arg(args, 0));
    if (!built.ok()) {
      checkRefusal(built, arg(args, 0));
    } else {
      const auto link = OpenSessionLink::parse(built.text());
      // Only the card's id is compared, which ties the link to the card it came from; the
      // directory is not checked at this point.
      YORB_FUZZ_CHECK(link && link->cardInstanceId == text::trimmed(open->cardInstanceId),
                      "a card's open-session link names the card", built.text());
    }
  }
}

} // namespace

void cardActions(const std::uint8_t* data, std::size_t size) {
  const QString text = inputText(data, size);
  QStringList lines = text.split(u'\n');
  // split() gives at least one part even for empty text, so takeFirst() has something to take.
  // "a\nb\nc" gives the message "a" and the arguments b and c; empty input gives an empty message
  // and no arguments.
  const QString message = lines.takeFirst();
  checkReadActions(message);
  checkBuilders(lines);
  checkCardActions(message, lines);
}

} // namespace yorb::fuzz
