/*
 * Works out which private agent sessions need a new title or nickname, without changing the list
 * handed in. Both name maps are trimmed first, then each matching session gets its nickname
 * decided before its title, because an unchosen title follows the resulting nickname.
 */
#include "im/sessions/AgentSessionNames.h"

#include "core/text/TextTrim.h"

namespace yorb::im {

namespace {

constexpr qint64 kAgentPeer = 2;

AgentNameMap trimmedNames(const AgentNameMap& names) {
  AgentNameMap out;
  for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
    const QString id = text::trimmed(it.key());
    const QString name = text::trimmed(it.value());
    if (!id.isEmpty() && !name.isEmpty()) out.insert(id, name);
  }
  return out;
}

} // namespace

QList<AgentSessionRename> agentSessionRenames(const QList<SessionModel>& sessions,
                                              const AgentNameMap& names,
                                              const AgentNameMap& previousNames) {
  QList<AgentSessionRename> out;
  if (names.isEmpty() || sessions.isEmpty()) return out;
  const AgentNameMap current = trimmedNames(names);
  if (current.isEmpty()) return out;
  const AgentNameMap previous = trimmedNames(previousNames);

  for (qsizetype i = 0; i < sessions.size(); ++i) {
    const SessionModel& s = sessions[i];
    if (s.type != u"private" || s.peerType != kAgentPeer) continue;
    const QString peer = text::trimmed(s.peerId);
    const auto name = current.constFind(peer);
    if (name == current.constEnd()) continue;
    const QString& a = *name;
    const QString p = previous.value(peer);
    const QString n = text::trimmed(s.peerNickname);
    const QString t = text::trimmed(s.title);

    // With the former name "Bot" and the current name "Nova", a nickname "Bot" or an empty one
    // becomes "Nova", while "Ada" stays.
    const QString n2 = n.isEmpty() || (!p.isEmpty() && n == p) ? a : n;
    const bool titleUnchosen = t.isEmpty() || t == text::trimmed(s.sessionId) ||
                               (!n.isEmpty() && t == n) || (!p.isEmpty() && t == p);
    // The title takes the nickname just decided, not the agent's name directly: a title "Bot"
    // beside the kept nickname "Ada" becomes "Ada". A title such as "My helper" matches none of
    // the tests and stays.
    const QString t2 = titleUnchosen ? n2 : t;
    // Both sides are trimmed, so a difference in surrounding blanks alone produces no rename.
    if (n2 == n && t2 == t) continue;
    SessionPatch patch;
    patch.title = t2;
    patch.peerNickname = n2;
    out.append(AgentSessionRename{i, s.copyWith(patch)});
  }
  return out;
}

} // namespace yorb::im
