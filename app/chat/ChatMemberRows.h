#pragma once

// What the members panel and the invite sheet show, worked out from the open group's state: the
// members a search keeps and how each row reads, and the friends and own agents that may still be
// added. The sheets only lay these out.

#include "records/Agent.h"
#include "records/FriendRecords.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace yorb::chat {

class ChatController;

// 1 every message, 3 mentions only; the legacy 2 reads as mentions only.
qint64 agentReceiveMode(const nlohmann::json& member);
// The translated label of the member's agent receive mode.
QString agentReceiveModeLabel(const nlohmann::json& member);
bool isSpeakMuted(const nlohmann::json& member);
bool canSpeakWhenAllMuted(const nlohmann::json& member);

// One row of the members panel.
struct ChatMemberRowView {
  QString memberId;
  QString title;
  // Who (the AI label, or "@" and the user name), the receive mode where it can be changed, and
  // the muted or whitelisted badge, joined by " · ".
  QString subtitle;
  QString avatarUrl;
  bool agent = false;
  // The owner's or an admin's label key; empty for a plain member.
  QString roleLabelKey;
  bool speakMuted = false;
  // At least one action of the member menu is allowed on the row.
  bool hasMenu = false;
};

ChatMemberRowView memberRowView(const ChatController& c, const nlohmann::json& member);

// The members whose display name, or failing that user name, holds the trimmed query (case
// ignored), in group order; all of them for an empty query.
QList<nlohmann::json> membersMatching(const ChatController& c, const QString& query);

// The header's count: the group's member count when it is at least 1, else the list's length.
QString membersHeaderText(const ChatController& c);

// Own agents (not the shared ones) that are not voice agents and not yet members, kept by name.
QList<agents::Agent> inviteAgentCandidates(const ChatController& c, const QString& query);
// Friends that are not yet user members, kept by nickname or, failing that, user name; none
// without a friend service.
QList<contacts::Friend> inviteFriendCandidates(const ChatController& c, const QString& query);
// The invite row's title: the nickname, else the user name, both trimmed.
QString inviteFriendTitle(const contacts::Friend& f);

// `ai_provider_agent_api` for type 3, `ai_provider_local` for type 2, else the model provider or
// `ai_provider_remote` when there is none (translated).
QString agentProviderLabel(const agents::Agent& agent);

} // namespace yorb::chat
