#pragma once

#include "records/cards/ChatMessageCardType.h"
#include "records/cards/ChatMessageCards.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace yorb::cards {

// A card read from a message text: an immutable value holding one typed card.
class ChatMessageCard {
public:
  // Alternatives in the order of ChatMessageCardType.
  using Data = std::variant<ChatUserProfileCard, ChatConversationCard, ChatExecApprovalCard,
                            ChatExecStatusCard, ChatToolExecutionCard, ChatToolExecutionGroupCard,
                            ChatEggInstallStatusCard, ChatAgentStatusCard, ChatAgentQuestionCard,
                            ChatAgentPairingCard, ChatAgentOpenSessionCard, ChatCallOwnerCard,
                            ChatThinkingCard, ChatProgressCard>;

  template <class Card, class = std::enable_if_t<std::is_constructible_v<Data, Card>>>
  ChatMessageCard(Card card) : data_(std::move(card)) {}

  ChatMessageCardType type() const { return static_cast<ChatMessageCardType>(data_.index()); }
  const Data& data() const { return data_; }
  template <class Card> const Card* as() const { return std::get_if<Card>(&data_); }
  bool operator==(const ChatMessageCard&) const = default;

  // The card of a message text that is a card link, or one Markdown link to one; none otherwise.
  static std::optional<ChatMessageCard> fromMessageText(QStringView text);
  // The card of a card link (prefix in any letter case); none for anything malformed.
  static std::optional<ChatMessageCard> fromUri(QStringView text);
  // The kind's payload reader; none when the payload breaks one of the kind's rules.
  static std::optional<ChatMessageCard> fromJson(ChatMessageCardType type,
                                                 const nlohmann::ordered_json& payload);

  // The one-line label that stands in the Markdown link of an outgoing card message.
  QString summaryLabel() const;
  // The text the message menu copies: the card's non-empty lines joined with "\n".
  QString plainText() const;

private:
  Data data_;
};

// The chat service's name for ChatMessageCard::fromMessageText.
inline std::optional<ChatMessageCard> parseMessageCard(QStringView text) {
  return ChatMessageCard::fromMessageText(text);
}

// The plain text of the text's card, or none when the text is no card.
std::optional<QString> cardPlainTextFromMessage(QStringView text);

} // namespace yorb::cards
