/*
 * Composes outgoing card messages from raw arguments. Each builder fills a card with trimmed
 * values, checks the required ones in a fixed order and returns at the first failure; only a card
 * that passed is turned into message text. An error carries the argument as it was passed,
 * untrimmed, so the caller sees the real input.
 */
#include "cards/CardMessageBuilders.h"

#include "core/text/TextTrim.h"

namespace yorb::cards {

namespace {

const QString kMustNotBeEmpty = QStringLiteral("must not be empty");

// `content` stays empty for a card kind without a payload writer, and the result is then not ok
// yet names no argument. The builders below pass only kinds that have one.
CardMessageBuild built(const ChatMessageCard& card) {
  CardMessageBuild out;
  out.content = ChatCardMessageContent::fromCard(card);
  return out;
}

} // namespace

CardMessageBuild buildConversationCardMessage(const QString& sessionId, const QString& sessionType,
                                              const QString& title, const QString& peerId,
                                              const QString& peerNickname,
                                              const QString& avatarUrl) {
  ChatConversationCard card;
  card.sessionId = text::trimmed(sessionId);
  card.sessionType = text::trimmed(sessionType);
  card.title = text::trimmed(title);
  card.peerId = text::trimmed(peerId);
  card.peerNickname = text::trimmed(peerNickname);
  card.avatarUrl = text::trimmed(avatarUrl);
  // The trimmed copy is tested, so an id of two spaces fails here, and the error reports those two
  // spaces.
  if (card.sessionId.isEmpty())
    return CardMessageBuild::argumentError(QStringLiteral("sessionId"), kMustNotBeEmpty, sessionId);
  if (card.title.isEmpty())
    return CardMessageBuild::argumentError(QStringLiteral("title"), kMustNotBeEmpty, title);
  // Exact and case-sensitive after trimming: " group " passes, "Group" does not.
  if (card.sessionType != QLatin1String("group") && card.sessionType != QLatin1String("private"))
    return CardMessageBuild::argumentError(QStringLiteral("sessionType"),
                                           QStringLiteral("must be group or private"), sessionType);
  return built(ChatMessageCard(std::move(card)));
}

CardMessageBuild buildUserProfileCardMessage(const QString& userId, const QString& nickname,
                                             int peerType, const QString& avatarUrl) {
  ChatUserProfileCard card;
  card.userId = text::trimmed(userId);
  card.nickname = text::trimmed(nickname);
  card.avatarUrl = text::trimmed(avatarUrl);
  card.peerType = peerType;
  if (card.userId.isEmpty())
    return CardMessageBuild::argumentError(QStringLiteral("userId"), kMustNotBeEmpty, userId);
  if (card.nickname.isEmpty())
    return CardMessageBuild::argumentError(QStringLiteral("nickname"), kMustNotBeEmpty, nickname);
  // Must be refused here, because the payload writer turns every value other than 2 into 1: a 3
  // would go out as a 1.
  if (peerType != 1 && peerType != 2)
    return CardMessageBuild::argumentError(
        QStringLiteral("peerType"), QStringLiteral("must be 1 or 2"), QString::number(peerType));
  return built(ChatMessageCard(std::move(card)));
}

} // namespace yorb::cards
