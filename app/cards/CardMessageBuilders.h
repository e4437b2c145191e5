#pragma once

// The two card messages this client composes itself, when a conversation or a contact is
// forwarded: a conversation card and a user profile card.

#include "cards/ChatCardMessageContent.h"

#include <QString>

#include <optional>

namespace yorb::cards {

// The built message, or the argument error of the first check that failed: the argument's name,
// the message and the value that was passed.
struct CardMessageBuild {
  std::optional<ChatCardMessageContent> content;
  QString argumentName;
  QString message;
  QString value;

  bool ok() const { return content.has_value(); }
  static CardMessageBuild argumentError(QString name, QString message, QString value) {
    return {std::nullopt, std::move(name), std::move(message), std::move(value)};
  }
};

// Every argument trimmed; `sessionId` and `title` must not be empty, `sessionType` must be
// "group" or "private". The peer fields and the avatar may be empty.
CardMessageBuild buildConversationCardMessage(const QString& sessionId, const QString& sessionType,
                                              const QString& title, const QString& peerId = {},
                                              const QString& peerNickname = {},
                                              const QString& avatarUrl = {});

// `userId` and `nickname` trimmed and not empty; `peerType` 1 (a person) or 2 (an agent).
CardMessageBuild buildUserProfileCardMessage(const QString& userId, const QString& nickname,
                                             int peerType, const QString& avatarUrl = {});

} // namespace yorb::cards
