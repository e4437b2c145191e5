#pragma once

#include "records/cards/CardBuildResult.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <optional>

// The typed cards, one value type per kind. Text fields are stored trimmed; a missing optional
// text is the empty text.
namespace yorb::cards {

struct ChatUserProfileCard {
  QString userId;
  QString nickname;
  QString avatarUrl;
  int peerType = 1; // 1 a person, 2 an agent

  QString displayName() const;
  // The payload this client writes: `user_id`, `peer_type` (1 or 2), `nickname`, `avatar_url`.
  nlohmann::ordered_json toPayload() const;
  bool operator==(const ChatUserProfileCard&) const = default;
};

struct ChatConversationCard {
  QString sessionId;
  QString sessionType; // "group" or "private"
  QString title;
  QString peerId;
  QString peerNickname;
  QString avatarUrl;

  QString displayTitle() const;
  QString sessionTypeName() const;
  // The payload this client writes, every field under its key in declaration order.
  nlohmann::ordered_json toPayload() const;
  bool operator==(const ChatConversationCard&) const = default;
};

struct ChatExecStatusCard {
  QString status;
  QString summary;
  QString detailText;
  QString approvalId;
  QString approvalCommandId;
  QString host;
  QString nodeId;
  QString sessionId;
  QString reason;
  QString decision;
  QString resolvedById;
  QString command;
  QString exitLabel;
  QString channelLabel;
  QString warningText;

  bool operator==(const ChatExecStatusCard&) const = default;
};

struct ChatExecApprovalCard {
  QString approvalId;
  QString approvalSlug;
  QString approvalCommandId;
  QString command;
  QString host;
  QString nodeId;
  QString cwd;
  QString warningText;
  std::optional<qint64> expiresInSeconds;
  std::optional<qint64> expiresAtMs;
  QStringList allowedDecisions;            // valid words, first occurrence order, no duplicates
  QMap<QString, QString> decisionCommands; // decision word -> message text
  // Attached by the card state resolver; never read from a payload.
  std::optional<ChatExecStatusCard> resolvedStatus;
  std::optional<ChatExecStatusCard> liveStatus;

  // Exactly one of the allowed words, as given (not trimmed).
  bool allowsDecision(QStringView word) const;
  // The approval command id, else the slug, else the approval id (all trimmed).
  QString commandId() const;
  // The chat message that carries a decision: the card's own command for it, else the
  // resolution marker. Refuses a word the card does not allow.
  CardBuildResult decisionMessage(QStringView word) const;
  // "[[exec-approval-resolution|approval_id=..|approval_command_id=..|decision=..]]".
  CardBuildResult resolutionMarker(QStringView word) const;

  bool operator==(const ChatExecApprovalCard&) const = default;
};

struct ChatToolExecutionCard {
  QString summaryText;
  QString detailText;

  bool operator==(const ChatToolExecutionCard&) const = default;
};

struct ChatToolExecutionGroupCard {
  QList<ChatToolExecutionCard> children; // never empty in a parsed card

  const ChatToolExecutionCard& lastChild() const { return children.constLast(); }
  bool operator==(const ChatToolExecutionGroupCard&) const = default;
};

struct ChatEggInstallStatusCard {
  QString installId;
  QString status; // "running", "success" or "failed"
  QString summary;
  QString step;
  QString detailText;
  QString targetAgentId;
  QString errorCode;
  QString errorMsg;

  bool operator==(const ChatEggInstallStatusCard&) const = default;
};

struct ChatAgentStatusCard {
  QString category;
  QString status;
  QString summary;
  QString detailText;
  QString referenceId;
  QString cardInstanceId;

  bool operator==(const ChatAgentStatusCard&) const = default;
};

struct ChatAgentQuestion {
  qint64 index = 0;
  QString header;
  QString prompt;
  QString fieldKey;
  QStringList options;
  bool multiSelect = false;

  bool operator==(const ChatAgentQuestion&) const = default;
};

struct ChatAgentQuestionCard {
  QString requestId;
  QList<ChatAgentQuestion> questions;    // empty in url mode
  QString mode = QStringLiteral("form"); // lower case; only "url" has a meaning of its own
  QString message;
  QString url;
  QString openUrlLabel;
  QString footerText;
  QString submittedAnswer;
  QString submittedAcceptText;
  QString submittedCancelText;
  std::optional<ChatAgentStatusCard> statusCard; // attached by the card state resolver
  qint64 expiresAt = 0;

  bool isUrlMode() const { return mode == u"url"; }
  // Form mode with one single-select question that has options.
  bool supportsQuickReply() const;

  // The reply links (see buildAgentQuestionReplyUri). Every question needs a non-empty answer.
  CardBuildResult replyUriForAnswers(const QMap<qint64, QString>& answersByIndex) const;
  // The answer must be one of the options of a quick-reply card.
  CardBuildResult quickReplyUri(QStringView answer) const;
  CardBuildResult acceptUri() const; // url mode only
  CardBuildResult cancelUri() const; // url mode only

  bool operator==(const ChatAgentQuestionCard&) const = default;
};

struct ChatAgentPairingCard {
  QString pairingCode;
  QString instructionText;
  QString commandHint;

  bool operator==(const ChatAgentPairingCard&) const = default;
};

struct ChatAgentOpenSessionCard {
  QString cardInstanceId;
  QString summaryText;
  QString detailText;
  QString initialCwd;
  QString submittedPath;
  std::optional<ChatAgentStatusCard> statusCard; // attached by the card state resolver

  bool operator==(const ChatAgentOpenSessionCard&) const = default;
};

struct ChatCallOwnerCard {
  QString agentName;
  QString sessionId;
  qint64 ts = 0; // milliseconds since the epoch

  bool operator==(const ChatCallOwnerCard&) const = default;
};

struct ChatThinkingCard {
  QString content;

  bool operator==(const ChatThinkingCard&) const = default;
};

struct ChatProgressCard {
  QString label;
  std::optional<qint64> percent; // as received; clamped only where it is shown

  bool operator==(const ChatProgressCard&) const = default;
};

// The word checks of the payload readers, on the exact text given.
bool isValidExecDecision(QStringView word);
bool isKnownExecStatus(QStringView word);
bool isKnownEggInstallStatus(QStringView word);

} // namespace yorb::cards
