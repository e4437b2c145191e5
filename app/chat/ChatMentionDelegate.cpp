/*
 * Keeps the composer's mentions in step with its text: it offers members while the user types
 * after an "@", inserts the chosen name and derives what is sent with the message. The state lives
 * in the controller: the anchor is the position of the "@" being completed, or -1, and the entries
 * pair member ids with inserted names. updateSuggestions runs on the current text, drops entries
 * whose mention has gone and sets the anchor that applySuggestion later replaces from.
 * mentionPayload and encodeMentions then read the entries, so they must be called before
 * resetMentions clears them.
 */
#include "chat/ChatMentionDelegate.h"

#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatNamesDelegate.h"
#include "chat/composer/ChatComposerState.h"
#include "core/text/TextTrim.h"

#include <algorithm>

namespace yorb::chat {

using Json = nlohmann::json;

namespace {

// Both ends may lie from 0 up to and including the text's length, so a caret after the last
// character is valid. The base may come after the extent.
bool selectionValid(const TextEditingValue& v) {
  const int length = int(v.text.size());
  return v.selectionBase >= 0 && v.selectionExtent >= 0 && v.selectionBase <= length &&
         v.selectionExtent <= length;
}

// Shaped like a real member so that the picker and applySuggestion can treat it as one;
// builtin_kind tells it apart.
Json mentionAllMember() {
  return Json{{"member_id", QStringView(kMentionAllId).toString().toStdString()},
              {"member_type", 1},
              {"nickname", QStringView(kMentionAllName).toString().toStdString()},
              {"builtin_kind", "mention_all"}};
}

} // namespace

QList<MentionMember> ChatMentionDelegate::memberNames() const {
  QList<MentionMember> out;
  for (const Json& member : c_.members()) {
    const QString id = memberIdOf(member);
    if (!id.isEmpty()) out.append({id, text::trimmed(c_.memberDisplayName(member))});
  }
  return out;
}

// Hands the current candidates back unchanged, so the picker is hidden without its list being
// emptied.
void ChatMentionDelegate::closeMentionPicker() {
  ChatComposerState& state = c_.composerState();
  state.setMentionSuggestions(false, state.mentionCandidates(), 0);
}

void ChatMentionDelegate::updateSuggestions() {
  const TextEditingValue& value = c_.composerText().value();
  // Pruning comes before the early returns below, so deleting a mention from the text drops its
  // entry even when no picker is to be shown.
  QList<MentionEntry>& entries = c_.mentionEntries_;
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [&](const MentionEntry& e) { return !containsMention(value.text, e.name); }),
      entries.end());
  if (!c_.isGroup()) {
    closeMentionPicker();
    return;
  }
  if (!selectionValid(value)) {
    closeMentionPicker();
    c_.mentionAnchor_ = -1;
    return;
  }
  const qsizetype anchor = activeMentionAnchor(value.text, value.selectionExtent);
  if (anchor < 0) {
    closeMentionPicker();
    c_.mentionAnchor_ = -1;
    return;
  }
  c_.mentionAnchor_ = int(anchor);
  // The query runs from behind the "@" to the caret. For "hi @an" with the caret at 6 the anchor
  // is 3, and two characters from position 4 give "an".
  const QString query = value.text.mid(anchor + 1, value.selectionExtent - anchor - 1);
  c_.mentionQuery_ = query;
  QList<Json> suggestions = suggestionsFor(query);
  const bool visible = !suggestions.isEmpty();
  // No match hides the picker but keeps the anchor, as the user is still typing behind the same
  // "@".
  c_.composerState().setMentionSuggestions(visible, std::move(suggestions), 0);
}

// Matches on display name or id, ignoring case, and leaves out the user. An empty query, right
// after typing "@", matches the remaining members that have an id.
QList<Json> ChatMentionDelegate::suggestionsFor(const QString& query) const {
  const QString q = query.toLower();
  const QString me = c_.myUserId();
  const QHash<QString, QString>& names = c_.memberDisplayNames();
  QList<Json> out;
  for (const Json& member : c_.members()) {
    const QString id = memberIdOf(member);
    if (id.isEmpty() || id == me) continue;
    const QString name = names.value(id, id);
    if (name.toLower().contains(q) || id.toLower().contains(q)) out.append(member);
  }
  // Takes the loaded list's length while the member count is below 1, the same rule as in
  // membersHeaderText.
  const qint64 size = c_.memberCount() >= 1 ? c_.memberCount() : c_.members().size();
  if (mentionAllOffered(q, size)) out.prepend(mentionAllMember());
  return out;
}

// Replaces the text from the anchor to the caret with the picked name. Without an anchor it does
// nothing; if the caret has moved in front of the anchor, it just closes the picker.
void ChatMentionDelegate::applySuggestion(const Json& member) {
  const int anchor = c_.mentionAnchor_;
  if (anchor < 0) return;
  const QString name = c_.memberDisplayName(member);
  const QString id = memberIdOf(member);
  const TextEditingValue& value = c_.composerText().value();
  if (selectionValid(value) && value.selectionExtent >= anchor) {
    c_.runAfterComposition(
        [anchor, name](const TextEditingValue& now) {
          // The edit works on the value it is handed, which may differ from the one checked above,
          // so the positions are tested again and a text that no longer fits is returned
          // unchanged.
          if (now.selectionExtent < anchor || now.selectionExtent > now.text.size() ||
              anchor > now.text.size())
            return now;
          // With "hi @an!", anchor 3, caret 6 and the name Anna, the result is "hi @Anna !" with
          // the caret at 9, behind the added space.
          const QString insert = u'@' + name + u' ';
          TextEditingValue next = now;
          next.text = now.text.left(anchor) + insert + now.text.mid(now.selectionExtent);
          next.selectionBase = next.selectionExtent = anchor + int(insert.size());
          next.composingStart = next.composingEnd = -1;
          return next;
        },
        true);
    closeMentionPicker();
    c_.mentionAnchor_ = -1;
    if (!id.isEmpty()) addMentionEntry(id, name);
    return;
  }
  closeMentionPicker();
  c_.mentionAnchor_ = -1;
}

void ChatMentionDelegate::mentionMember(bool senderIsSelf, const QString& id,
                                        const QString& fallbackName, qint64 memberType) {
  // A chat that still looks private may be a group whose detail is not loaded yet.
  if (!c_.isGroup()) c_.refreshGroupInfo(true);
  if (!c_.isGroup()) return;
  if (const std::optional<MentionTarget> target =
          mentionTargetFor(senderIsSelf, id, fallbackName, memberType))
    insertMention(*target);
}

// Works out whom to mention and under which name, or nullopt when there is nobody to mention. Type
// 1 is a person and type 2 an agent; other types are refused.
std::optional<MentionTarget> ChatMentionDelegate::mentionTargetFor(bool senderIsSelf,
                                                                   const QString& rawId,
                                                                   const QString& fallbackName,
                                                                   qint64 memberType) const {
  if (memberType != 1 && memberType != 2) return std::nullopt;
  const QString fallback = text::trimmed(fallbackName);
  MentionTarget target;
  // An agent's name is looked for in the group, then in the caller's fallback, then among the
  // known agents. Failing these it is built from the id, so id 42 reads "Agent 42".
  if (memberType == 2) {
    target.id = text::trimmed(rawId);
    if (target.id.isEmpty()) return std::nullopt;
    QString name;
    if (const std::optional<Json> member = c_.findMember(target.id, 2))
      name = text::trimmed(c_.memberDisplayName(*member));
    if (name.isEmpty()) name = fallback;
    if (name.isEmpty()) name = text::trimmed(c_.names().agentName(target.id));
    if (name.isEmpty()) name = QStringLiteral("Agent ") + target.id;
    target.name = name;
  } else {
    const QString me = c_.myUserId();
    target.id = text::trimmed(rawId);
    // With the user's own id known, a message of their own gets that id and is refused by the
    // check below. While it is unknown, the placeholder "me" is cleared and so refused as an empty
    // id.
    if (senderIsSelf) {
      if (!me.isEmpty())
        target.id = me;
      else if (target.id == u"me")
        target.id.clear();
    }
    if (target.id.isEmpty() || target.id == me) return std::nullopt;
    QString name;
    // The type is part of the lookup, so an agent with the same id cannot lend a person its name.
    if (const std::optional<Json> member = c_.findMember(target.id, 1))
      name = text::trimmed(c_.memberDisplayName(*member));
    if (name.isEmpty()) name = fallback;
    if (name.isEmpty()) name = target.id;
    target.name = name;
  }
  if (target.name.isEmpty()) return std::nullopt;
  return target;
}

void ChatMentionDelegate::insertMention(const MentionTarget& target) {
  const QString id = text::trimmed(target.id);
  const QString name = text::trimmed(target.name);
  if (id.isEmpty() || name.isEmpty()) return;
  c_.runAfterComposition(
      [name](const TextEditingValue& now) {
        // The selection is clamped first because the insertion needs positions within the text. A
        // selected range is passed as start and end, whichever way it was drawn.
        const TextEditingValue clamped = clampSelection(now, int(now.text.size()));
        const MentionInsertion ins =
            insertMentionAt(clamped.text, clamped.selectionStart(), clamped.selectionEnd(), name);
        TextEditingValue next = clamped;
        next.text = ins.text;
        next.selectionBase = next.selectionExtent = ins.caret;
        // The old composing range refers to the text before the insertion, so it is cleared.
        next.composingStart = next.composingEnd = -1;
        return next;
      },
      true);
  addMentionEntry(id, name);
  closeMentionPicker();
  c_.mentionAnchor_ = -1;
}

// An entry equal to a recorded one is not added again, so mentioning the same member twice under
// one name leaves a single entry.
void ChatMentionDelegate::addMentionEntry(const QString& rawId, const QString& rawName) {
  const MentionEntry entry{text::trimmed(rawId), text::trimmed(rawName)};
  if (entry.id.isEmpty() || entry.name.isEmpty()) return;
  if (!c_.mentionEntries_.contains(entry)) c_.mentionEntries_.append(entry);
}

// While no members are loaded the name list is empty, and the recorded entries are the one source
// of ids.
QStringList ChatMentionDelegate::mentionedMemberIds(const QString& text) const {
  return mentionedIdsIn(text, c_.mentionEntries_,
                        c_.members().isEmpty() ? QList<MentionMember>() : memberNames());
}

QString ChatMentionDelegate::encodeMentions(const QString& text) const {
  return encodeMentionEntries(text, c_.mentionEntries_);
}

std::optional<Json> ChatMentionDelegate::mentionPayload(const QString& text) const {
  if (!c_.isGroup()) return std::nullopt;
  // The name in the text is not enough: an entry with the mention-all id must have been recorded
  // as well, and its name must still be in the text.
  bool all = false;
  for (const MentionEntry& entry : c_.mentionEntries_)
    all = all || (entry.id == QStringView(kMentionAllId) && containsMention(text, entry.name));
  const QStringList ids = mentionedMemberIds(text);
  if (!all && ids.isEmpty()) return std::nullopt;
  // A key is present only when it has something to say. Mentioning everyone and member 7 gives
  // mention_all true and mention_user_ids ["7"].
  Json payload = Json::object();
  if (all) payload["mention_all"] = true;
  if (!ids.isEmpty()) {
    Json list = Json::array();
    for (const QString& id : ids)
      list.push_back(id.toStdString());
    payload["mention_user_ids"] = std::move(list);
  }
  return payload;
}

void ChatMentionDelegate::resetMentions() {
  closeMentionPicker();
  c_.mentionAnchor_ = -1;
  // Entries left behind would count for the next message if it happened to contain the same name.
  c_.mentionEntries_.clear();
}

// ---- The controller's forwarders
// ---------------------------------------------------------------

ChatMentionDelegate& ChatController::mentions() const {
  // Created on first use. The cast is needed because const methods reach the delegate through
  // here, while it also edits the controller's state.
  if (!mentions_)
    mentions_ = std::make_unique<ChatMentionDelegate>(const_cast<ChatController&>(*this));
  return *mentions_;
}

void ChatController::updateMentionSuggestions() {
  mentions().updateSuggestions();
}
std::optional<nlohmann::json> ChatController::mentionPayload() const {
  // Reads the composer's text at the moment of the call, so the payload has to be taken before the
  // composer is emptied.
  return mentions().mentionPayload(composerText_->text());
}
QString ChatController::encodeMentions(const QString& text) const {
  return mentions().encodeMentions(text);
}
void ChatController::resetMentions() {
  mentions().resetMentions();
}
void ChatController::pickMentionSuggestion(const nlohmann::json& candidate) {
  mentions().applySuggestion(candidate);
}
void ChatController::mentionMember(bool senderIsSelf, const QString& id,
                                   const QString& fallbackName, qint64 memberType) {
  mentions().mentionMember(senderIsSelf, id, fallbackName, memberType);
}

} // namespace yorb::chat
