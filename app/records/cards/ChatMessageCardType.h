#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace yorb::cards {

// The kind of a card; the order is the order of the alternatives of ChatMessageCard::Data.
enum class ChatMessageCardType {
  userProfile,
  conversation,
  execApproval,
  execStatus,
  toolExecution,
  toolExecutionGroup,
  eggInstallStatus,
  agentStatus,
  agentQuestion,
  agentPairing,
  agentOpenSession,
  callOwner,
  thinking,
  progress,
};

inline constexpr int chatMessageCardTypeCount = 14;

// The kind's name in a card link ("user_profile", "exec_approval", ...).
QString wireName(ChatMessageCardType type);

// Exact, case-sensitive match of the wire names.
std::optional<ChatMessageCardType> chatMessageCardTypeFromWireName(QStringView name);

} // namespace yorb::cards
