/*
 * Works out how later messages change the cards above them. Messages are parsed into a list of
 * cards with matching indexes, and each pass then reads that list and adds to the shared result:
 * `replacements` holds the card to draw at an index, `hidden` the indexes whose content is now
 * shown by another card. The status passes collect what belongs to a card first and build its copy
 * at the end, so the last matching message wins. Only the parsed cards persist between calls; the
 * folding is redone each time.
 */
#include "cards/ChatCardStateResolver.h"

#include "cards/AgentQuestionCardValues.h"
#include "cards/AgentQuestionReply.h"
#include "cards/CardControlMessages.h"
#include "cards/OpenSessionLink.h"
#include "core/text/TextTrim.h"
#include "records/MessageIdentityKey.h"
#include "records/MessageModel.h"

#include <map>

namespace yorb::cards {

namespace {

using Messages = QList<im::MessageModel>;
using Cards = QList<std::optional<ChatMessageCard>>;

// Null both when the message has no card and when its card is of another kind.
template <class Card> const Card* cardAt(const Cards& cards, qsizetype i) {
  return cards[i] ? cards[i]->as<Card>() : nullptr;
}

// Question replies and open-session links are no cards and start with their scheme; the test
// spares the link parsers every other message.
bool mayBeLink(const Messages& messages, const Cards& cards, qsizetype i) {
  return !cards[i] &&
         text::trimStartView(messages[i].content).startsWith(u"yorb:", Qt::CaseInsensitive);
}

// Approvals are indexed in a pass of their own, before any status is looked at, so that the
// earliest card of an id can be found.
ChatCardOverrides approvalResult(const Messages& messages, const Cards& cards) {
  QHash<QString, qsizetype> approvalById;
  for (qsizetype i = 0; i < cards.size(); ++i)
    if (const auto* approval = cardAt<ChatExecApprovalCard>(cards, i))
      if (const QString id = text::trimmed(approval->approvalId);
          !id.isEmpty() && !approvalById.contains(id))
        approvalById.insert(id, i); // the earliest card of an id wins

  // Kept apart so that a live status arriving late does not overwrite the resolution.
  struct Statuses {
    std::optional<ChatExecStatusCard> resolved;
    std::optional<ChatExecStatusCard> live;
  };
  std::map<qsizetype, Statuses> received;
  ChatCardOverrides out;
  for (qsizetype j = 0; j < cards.size(); ++j) {
    const auto* status = cardAt<ChatExecStatusCard>(cards, j);
    // A status sent by a person changes nothing and stays in the list.
    if (!status || !isAgentMessage(messages[j])) continue;
    const auto r = approvalById.constFind(text::trimmed(status->approvalId));
    // The index covers the whole list, so the order is tested here: with the approval at 3, a
    // status at 5 attaches, while one at 1 stays a message of its own.
    if (r == approvalById.cend() || *r >= j) continue;
    Statuses& attached = received[*r];
    (isTerminalApprovalState(status->status) ? attached.resolved : attached.live) = *status;
    out.hidden.insert(j);
  }
  for (const auto& [r, statuses] : received) {
    ChatExecApprovalCard card = *cardAt<ChatExecApprovalCard>(cards, r);
    // Only what arrived is overwritten; a status the parsed card already had is kept otherwise.
    if (statuses.resolved) card.resolvedStatus = statuses.resolved;
    if (statuses.live) card.liveStatus = statuses.live;
    out.replacements.insert(r, card);
  }
  return out;
}

// One forward pass: `questionById` holds only the questions seen so far, so a reply or status can
// reach only a card above it.
void addQuestionResult(const Messages& messages, const Cards& cards, ChatCardOverrides& out) {
  struct Attached {
    std::optional<AgentQuestionReply> reply;
    std::optional<ChatAgentStatusCard> status;
  };
  QHash<QString, qsizetype> questionById;
  std::map<qsizetype, Attached> attached;
  for (qsizetype i = 0; i < cards.size(); ++i) {
    if (const auto* question = cardAt<ChatAgentQuestionCard>(cards, i)) {
      // A repeated id points to the newer card from here on, unlike approvals, where the earliest
      // one wins.
      if (const QString id = text::trimmed(question->requestId); !id.isEmpty())
        questionById.insert(id, i);
      continue;
    }
    if (mayBeLink(messages, cards, i)) {
      if (auto reply = AgentQuestionReply::parse(messages[i].content)) {
        if (const auto q = questionById.constFind(text::trimmed(reply->requestId));
            q != questionById.cend()) {
          Attached& a = attached[*q];
          a.reply = std::move(reply);
          // An earlier status belonged to the previous reply. Reply, status, reply therefore ends
          // without a status until another one comes.
          a.status.reset();
        }
        // A reply whose question is unknown is skipped too. Replies are not added to `hidden`;
        // isHiddenCardControlMessage deals with such links.
        continue;
      }
    }
    const auto* status = cardAt<ChatAgentStatusCard>(cards, i);
    if (!status || !isAgentMessage(messages[i]) ||
        text::trimmedView(status->category) != u"question")
      continue;
    // Empty ids are never indexed, so a status with a blank reference finds nothing and stays
    // visible.
    const auto q = questionById.constFind(text::trimmed(status->referenceId));
    if (q == questionById.cend()) continue;
    attached[*q].status = *status;
    out.hidden.insert(i);
  }
  for (const auto& [q, a] : attached) {
    ChatAgentQuestionCard card = *cardAt<ChatAgentQuestionCard>(cards, q);
    // `a.reply` is empty when only a status arrived; the submitted fields are still set from the
    // summary.
    const AgentQuestionAnswerSummary summary = agentQuestionAnswerSummary(card, a.reply);
    card.submittedAnswer = summary.answer;
    card.submittedAcceptText = summary.acceptText;
    card.submittedCancelText = summary.cancelText;
    card.statusCard = a.status;
    out.replacements.insert(q, card);
  }
}

// Links and statuses may come without a card id, so besides the index by id this pass tracks two
// fallback cards while it moves down the list.
void addOpenSessionResult(const Messages& messages, const Cards& cards, ChatCardOverrides& out) {
  struct Attached {
    std::optional<QString> path;
    std::optional<ChatAgentStatusCard> status;
  };
  QHash<QString, qsizetype> cardById;
  // The newest open-session card, the target of a link without an id.
  std::optional<qsizetype> lastCard;
  // The card that last got a path, the target of a status without an id.
  std::optional<qsizetype> lastBound;
  std::map<qsizetype, Attached> attached;
  const auto registered = [&](const QString& id) -> std::optional<qsizetype> {
    const auto it = cardById.constFind(id);
    if (it == cardById.cend()) return std::nullopt;
    return *it;
  };
  for (qsizetype j = 0; j < cards.size(); ++j) {
    if (const auto* card = cardAt<ChatAgentOpenSessionCard>(cards, j)) {
      if (const QString id = text::trimmed(card->cardInstanceId); !id.isEmpty())
        cardById.insert(id, j);
      // A new card without a path clears the fallback. With card A at 1, a link at 2 and card B at
      // 3, a status without an id at 4 attaches to neither and stays visible.
      lastBound = text::isBlank(card->submittedPath) ? std::nullopt : std::optional(j);
      lastCard = j;
      continue;
    }
    if (mayBeLink(messages, cards, j)) {
      if (const auto link = OpenSessionLink::parse(messages[j].content)) {
        // An id that is given but unknown has no target; it does not fall back to the newest card.
        const auto target =
            link->cardInstanceId.isEmpty() ? lastCard : registered(link->cardInstanceId);
        if (target) {
          Attached& a = attached[*target];
          a.path = link->cwd;
          // The new path starts a new attempt, so the status of the one before no longer applies.
          a.status.reset();
          lastBound = target;
        }
        continue;
      }
    }
    const auto* status = cardAt<ChatAgentStatusCard>(cards, j);
    if (!status || !isAgentMessage(messages[j]) ||
        text::trimmedView(status->category) != u"session")
      continue;
    const QString id = text::trimmed(status->cardInstanceId);
    const auto target = id.isEmpty() ? lastBound : registered(id);
    if (!target) continue;
    attached[*target].status = *status;
    out.hidden.insert(j);
  }
  for (const auto& [j, a] : attached) {
    ChatAgentOpenSessionCard card = *cardAt<ChatAgentOpenSessionCard>(cards, j);
    // Without a link the card keeps its own path, trimmed; this happens when only a status was
    // attached.
    card.submittedPath = a.path ? *a.path : text::trimmed(card.submittedPath);
    card.statusCard = a.status;
    out.replacements.insert(j, card);
  }
}

// Merges neighbouring tool execution cards of one sender into a group. Any other message between
// them, even one that is hidden elsewhere, ends the run.
void addToolGroups(const Messages& messages, const Cards& cards, QStringView selfId,
                   ChatCardOverrides& out) {
  const QStringView self = text::trimmedView(selfId);
  // Gives no sender for a message that cannot be in a group: one without a tool card, or one from
  // the signed-in user. The view points into `messages`, which must stay unchanged meanwhile.
  const auto runSender = [&](qsizetype i) -> std::optional<QStringView> {
    if (!cardAt<ChatToolExecutionCard>(cards, i)) return std::nullopt;
    const QStringView sender = text::trimmedView(messages[i].senderId);
    if (!self.isEmpty() && sender == self) return std::nullopt;
    return sender;
  };
  for (qsizetype i = 0; i < cards.size();) {
    const auto sender = runSender(i);
    if (!sender) {
      ++i;
      continue;
    }
    qsizetype end = i + 1;
    while (end < cards.size() && runSender(end) == sender)
      ++end;
    // A single card stays as it is. A run at 4 to 6 puts a group of three at 4 and hides 5 and 6.
    if (end - i >= 2) {
      ChatToolExecutionGroupCard group;
      for (qsizetype k = i; k < end; ++k) {
        group.children.append(*cardAt<ChatToolExecutionCard>(cards, k));
        if (k > i) out.hidden.insert(k);
      }
      out.replacements.insert(i, group);
    }
    // The message at `end` is looked at again, as it may start a run of another sender.
    i = end;
  }
}

} // namespace

ChatCardStateResolver::Cards ChatCardStateResolver::parseAll(const Messages& messages) {
  Cards cards;
  cards.reserve(messages.size());
  QSet<QString> seen;
  seen.reserve(messages.size());
  for (const im::MessageModel& message : messages) {
    const QString key = im::messageIdentityKey(message);
    seen.insert(key);
    auto it = cache_.find(key);
    // The text is compared as well, so an edited message under the same key is parsed anew.
    if (it == cache_.end() || it->text != message.content)
      it = cache_.insert(key, {message.content, ChatMessageCard::fromMessageText(message.content)});
    cards.append(it->card);
  }
  // Drops entries of messages that are not in this list, which keeps the cache no larger than the
  // last list resolved.
  for (auto it = cache_.begin(); it != cache_.end();)
    it = seen.contains(it.key()) ? std::next(it) : cache_.erase(it);
  return cards;
}

ChatCardOverrides ChatCardStateResolver::resolve(const Messages& messages, QStringView selfId) {
  // Returns before parseAll, so an empty list leaves the cache as it was.
  if (messages.isEmpty()) return {};
  const Cards cards = parseAll(messages);
  // Each step reads the cards as parsed from the texts; the kinds they touch never overlap.
  ChatCardOverrides out = approvalResult(messages, cards);
  addOpenSessionResult(messages, cards, out);
  addQuestionResult(messages, cards, out);
  addToolGroups(messages, cards, selfId, out);
  return out;
}

} // namespace yorb::cards
