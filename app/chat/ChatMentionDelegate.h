#pragma once

// The part of the chat controller that handles mentions in the composer of a group chat: it
// offers member suggestions while an "@" + query is typed before the caret, inserts a picked or
// requested mention (always through the composer's deferred edits, so an open input-method
// composition is never broken), records the mentions made, and at send time writes each recorded
// "@" + name as "@" + member id and builds the mention payload. Its state lives in the controller.

#include "chat/MentionTokens.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace yorb::chat {

class ChatController;

class ChatMentionDelegate {
public:
  explicit ChatMentionDelegate(ChatController& controller) : c_(controller) {}

  // After every change of the input and of the member list: prunes the entries whose text is
  // gone and opens, updates or closes the suggestions.
  void updateSuggestions();
  void closeMentionPicker();
  // The candidates for a query typed after "@": the mention of everyone first when offered, then
  // the members (never the signed-in user) whose name or id contains it, ignoring case.
  QList<nlohmann::json> suggestionsFor(const QString& query) const;
  // A picked row: the typed "@" + query becomes "@" + name + " " and the mention is recorded.
  void applySuggestion(const nlohmann::json& member);
  // Inserts a mention of a given person at the caret (a message's sender, for example).
  void mentionMember(bool senderIsSelf, const QString& id, const QString& fallbackName,
                     qint64 memberType);
  std::optional<MentionTarget> mentionTargetFor(bool senderIsSelf, const QString& rawId,
                                                const QString& fallbackName,
                                                qint64 memberType) const;
  void insertMention(const MentionTarget& target);
  void addMentionEntry(const QString& id, const QString& name);

  QStringList mentionedMemberIds(const QString& text) const;
  QString encodeMentions(const QString& text) const;
  // {"mention_all": true, "mention_user_ids": [...]} with what the text mentions, or none (also
  // outside groups).
  std::optional<nlohmann::json> mentionPayload(const QString& text) const;
  void resetMentions();

private:
  QList<MentionMember> memberNames() const;

  ChatController& c_;
};

} // namespace yorb::chat
