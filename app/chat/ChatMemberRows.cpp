/*
 * Turns the open group's member records into panel rows and works out who can still be invited.
 * Rows combine names from the controller, permissions from the group delegate and flags read
 * loosely from the member's JSON. The invite lists start from the agent or friend service, take
 * out those already in the group and then apply the search. The functions keep no state, so a
 * caller has to ask again after the group, the friends or the agents change.
 */
#include "chat/ChatMemberRows.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMenuEntries.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/ChatPageRules.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/json/JsonReaders.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"

#include <QSet>

namespace yorb::chat {

using Json = nlohmann::json;

namespace {

// Only the text is lowered here: the caller must pass a query that is already lower case, or
// nothing with capitals in it would match.
bool holds(const QString& text, const QString& query) {
  return text.toLower().contains(query);
}

// Asks whether the service is registered before looking it up, and gives null when it is not; the
// invite lists then come back empty.
template <class Service> Service* registered(const ChatController& c) {
  core::ServiceRegistry& registry = c.registry();
  return registry.isRegistered<Service>() ? registry.find<Service>() : nullptr;
}

} // namespace

// Folds the stored value to the two modes in use: 2 and 3 give 3, while other numbers such as 0 or
// 7 give 1.
qint64 agentReceiveMode(const Json& member) {
  const qint64 mode = json::toIntLoose(json::field(member, "agent_receive_mode"));
  return mode == 2 || mode == 3 ? 3 : 1;
}

QString agentReceiveModeLabel(const Json& member) {
  return i18n::tr(agentReceiveMode(member) == 3 ? u"chat_agent_receive_mode_mention_only"
                                                : u"chat_agent_receive_mode_full");
}

bool isSpeakMuted(const Json& member) {
  return json::toBoolLoose(json::field(member, "is_speak_muted"));
}

bool canSpeakWhenAllMuted(const Json& member) {
  return json::toBoolLoose(json::field(member, "can_speak_when_all_muted"));
}

ChatMemberRowView memberRowView(const ChatController& c, const Json& member) {
  ChatMemberRowView row;
  row.memberId = memberIdOf(member);
  row.title = c.memberDisplayName(member);
  row.agent = memberTypeOf(member) == kAgentMember;
  row.avatarUrl = c.memberAvatarUrl(member);
  row.speakMuted = isSpeakMuted(member);
  const qint64 role = json::toIntLoose(json::field(member, "role"));
  if (role == kOwnerRole)
    row.roleLabelKey = QStringLiteral("chat_member_role_owner");
  else if (role == kAdminRole)
    row.roleLabelKey = QStringLiteral("chat_member_role_admin");

  QStringList parts;
  if (row.agent) {
    parts << i18n::tr(u"nav_ai");
  } else {
    const QString username = c.names().memberUsername(member);
    // Without a user name the row's title takes its place after the "@", so the part is not left
    // as a bare sign.
    parts << u'@' + (username.isEmpty() ? row.title : username);
  }
  if (c.group().canEditAgentReceive(member))
    parts << i18n::tr(u"chat_agent_receive_label") + QStringLiteral(": ") +
                 agentReceiveModeLabel(member);
  // The muted badge wins over the whitelisted one. The latter appears only while the whole group
  // is muted, as the exemption makes no difference at other times.
  if (row.speakMuted)
    parts << i18n::tr(u"chat_group_member_muted_badge");
  else if (c.allMembersMuted() && canSpeakWhenAllMuted(member))
    parts << i18n::tr(u"chat_group_member_whitelisted_badge");
  row.subtitle = parts.join(QStringLiteral(" · "));
  row.hasMenu = !groupMemberMenuEntries(c, member).isEmpty();
  return row;
}

QList<Json> membersMatching(const ChatController& c, const QString& query) {
  const QString q = text::trimmed(query).toLower();
  if (q.isEmpty()) return c.members();
  QList<Json> kept;
  for (const Json& member : c.members())
    if (holds(c.memberDisplayName(member), q) || holds(c.names().memberUsername(member), q))
      kept << member;
  return kept;
}

QString membersHeaderText(const ChatController& c) {
  // A count below 1 is taken as not known yet: with a count of 0 and five loaded members the
  // header says five.
  const qint64 count = c.memberCount() >= 1 ? c.memberCount() : c.members().size();
  return memberCountText(count);
}

QList<agents::Agent> inviteAgentCandidates(const ChatController& c, const QString& query) {
  QList<agents::Agent> kept;
  const agents::AgentService* service = registered<agents::AgentService>(c);
  if (!service) return kept;
  // Holds agent ids alone, so a person in the group who has the same id does not hide an agent
  // from the list.
  QSet<QString> members;
  for (const Json& member : c.members())
    if (memberTypeOf(member) == kAgentMember) members.insert(memberIdOf(member));
  const QString q = text::trimmed(query).toLower();
  for (const agents::Agent& agent : service->agents.value()) {
    if (agent.id.isEmpty() || members.contains(agent.id)) continue;
    if (text::trimmed(agent.mediaCapability) == u"voice") continue;
    // An empty query keeps the agents that passed the checks above.
    if (q.isEmpty() || holds(agent.agentName, q)) kept << agent;
  }
  return kept;
}

QList<contacts::Friend> inviteFriendCandidates(const ChatController& c, const QString& query) {
  QList<contacts::Friend> kept;
  contacts::FriendService* service = registered<contacts::FriendService>(c);
  if (!service) return kept;
  // The counterpart for persons: agent members are left out of the set, so an equal agent id does
  // not hide a friend.
  QSet<QString> members;
  for (const Json& member : c.members())
    if (memberTypeOf(member) == kUserMember) members.insert(memberIdOf(member));
  const QString q = text::trimmed(query).toLower();
  for (const contacts::Friend& f : service->friends.items()) {
    const QString id = text::trimmed(f.userId);
    if (id.isEmpty() || members.contains(id)) continue;
    if (q.isEmpty() || holds(f.nickname, q) || holds(f.username, q)) kept << f;
  }
  return kept;
}

QString inviteFriendTitle(const contacts::Friend& f) {
  const QString nickname = text::trimmed(f.nickname);
  return nickname.isEmpty() ? text::trimmed(f.username) : nickname;
}

QString agentProviderLabel(const agents::Agent& agent) {
  // The provider type is tested first, so a model provider name set on these two kinds of agent is
  // not shown.
  if (agent.providerType == agents::kAgentApiAgent) return i18n::tr(u"ai_provider_agent_api");
  if (agent.providerType == agents::kLocalModelAgent) return i18n::tr(u"ai_provider_local");
  const QString provider = text::trimmed(agent.modelProvider);
  return provider.isEmpty() ? i18n::tr(u"ai_provider_remote") : provider;
}

} // namespace yorb::chat
