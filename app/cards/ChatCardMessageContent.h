#pragma once

#include "records/cards/ChatMessageCard.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::cards {

// The link of a card: the JSON form ("?d=" + the encoded compact JSON) when any payload value is
// an object or a list, else one query parameter per entry that is neither null nor empty text.
QString buildCardUri(ChatMessageCardType type, const nlohmann::ordered_json& payload);

// An outgoing card message: "[" + summary label + "](" + card link + ")".
struct ChatCardMessageContent {
  QString text;
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();

  // Only conversation and user profile cards are ever sent by this client; other kinds have no
  // payload writer and give none.
  static std::optional<ChatCardMessageContent> fromCard(const ChatMessageCard& card);
};

} // namespace yorb::cards
