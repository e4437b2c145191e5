#pragma once

// The chat's hold on a text field inside a card: the card registers its anchor, tells which part
// of it to keep in view and whether its field has the focus, so the chat can keep a focused field
// visible above the composer. Two bindings are the same when their ids are.

#include <QString>

#include <functional>

namespace yorb::cards {

struct ChatCardManagedInput {
  QString kind = QStringLiteral("messageCard");
  QString id; // the message id
  std::function<void(const QString& anchorKey)> registerAnchor;
  std::function<void()> unregister;
  std::function<void(const QString& key)> setRevealTarget;
  std::function<void(bool focused)> setFocused;

  bool sameBinding(const ChatCardManagedInput& other) const {
    return kind == other.kind && id == other.id;
  }
};

} // namespace yorb::cards
