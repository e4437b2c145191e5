#pragma once

#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// An answer to a question card, read back from a sent "yorb://card/agent_question_reply?d=..."
// link. Exactly one of action, value and entries is non-empty.
struct AgentQuestionReply {
  QString requestId;
  QString action;                 // "accept", "cancel" or empty
  QString value;                  // the single answer, or empty
  QMap<QString, QString> entries; // answers by key, or empty

  // The reply that a message text carries, or none; never throws.
  static std::optional<AgentQuestionReply> parse(QStringView messageText);

  bool operator==(const AgentQuestionReply&) const = default;
};

} // namespace yorb::cards
