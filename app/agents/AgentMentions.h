#pragma once

// The mentions of an agent's introduction. The service stores a mention as "@" followed by an id;
// the edit form shows it as "@" followed by a display name and keeps the pairs to turn the names
// back into ids when it saves. A mention counts only where the end of the text or a boundary
// character follows it; the character before the "@" is never examined. These functions keep no
// state.

#include "records/Agent.h"
#include "records/FriendRecords.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace yorb::agents {

// The introduction shows "@" + name for the mention "@" + id.
struct MentionMapping {
  QString id;
  QString name;
  bool operator==(const MentionMapping&) const = default;
};

// What the id picker hands back.
struct IdPickTarget {
  QString id;
  QString name;
  bool operator==(const IdPickTarget&) const = default;
};

// Id -> display name, in insertion order.
using IdNameMap = QList<std::pair<QString, QString>>;

// "@" + the trimmed name, with a space before it when `before` ends in something other than a
// boundary, and a space after it when `after` is empty or starts with something other than one.
QString mentionText(const QString& name, const QString& before, const QString& after);

// Every "@" + from that a boundary or the end follows becomes "@" + to; a longer mention that
// starts the same way is left alone.
QString replaceMention(const QString& text, const QString& from, const QString& to);

// Some "@" + the trimmed name ends at the end of the text or before a boundary.
bool containsMentionAtBoundary(const QString& text, const QString& name);

struct MentionsShownByName {
  QList<MentionMapping> mappings;
  QString text;
};

// The stored mentions shown by display name: longest id first, each replaced id recorded once.
MentionsShownByName mentionsToNames(const QString& text, const IdNameMap& names);

// The text and caret after a mention is put at the selection (replacing it) or, without one, at
// the end; none when the target's id and name are both blank.
struct MentionInsertion {
  QString text;
  int caret = 0;
  MentionMapping mapping;
};
std::optional<MentionInsertion> insertMentionText(const QString& text, int selectionStart,
                                                  int selectionEnd, const IdPickTarget& target);

// What the id picker lists for a query: friends whose nickname, username, remark name or user id
// holds it, and agents (own ones, then shared ones, each id once) whose name or id holds it,
// ignoring case; everything for a blank query.
struct IdPickerEntries {
  QList<contacts::Friend> friends;
  QList<Agent> agents;
  bool isEmpty() const { return friends.isEmpty() && agents.isEmpty(); }
};
IdPickerEntries idPickerEntries(const QString& query, const QList<contacts::Friend>& friends,
                                const QList<Agent>& agents);
// The first non-empty of the trimmed remark name, nickname and username.
QString friendDisplayName(const contacts::Friend& f);
// The trimmed name, or the id when it is blank.
QString agentDisplayName(const Agent& agent);

// A name's check: the key of its message, none when it passes. Blank, more than 100 code points
// (a surrogate pair counts once), or a code point below 32 or equal to 127, checked in this order.
std::optional<QString> validateAgentName(const QString& name);
inline constexpr int kAgentNameMaxCodePoints = 100;
inline constexpr int kIntroductionMaxCodePoints = 3072;

} // namespace yorb::agents
