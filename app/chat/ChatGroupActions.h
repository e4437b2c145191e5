#pragma once

// What the chat screen runs once the user picked a group action: the question it asks first, the
// group operation of the controller, and the toast that tells the outcome. The screen hands in
// how to ask (its dialogs) and whether the dialog or panel the action came from is still shown;
// the flows touch neither after an await when it is gone.

#include "core/async/Task.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace yorb::chat {

class ChatController;

struct ChatGroupPrompts {
  struct Confirm {
    QString title;
    QString message;
    QString confirmText;
    bool destructive = false;
  };
  struct TextInput {
    QString title;
    QString hint;
    QString initialText;
    QString helpText;
    int maxLength = 0;
  };
  // True only when the user confirmed.
  std::function<core::Task<bool>(Confirm)> confirm;
  // The text as typed, none when cancelled.
  std::function<core::Task<std::optional<QString>>(TextInput)> textInput;
};

// The longest own group nickname.
inline constexpr int kGroupNicknameMaxLength = 255;

// One entry of a member row's menu: the action value, its label key, shown in the warning red.
struct GroupMemberMenuEntry {
  QString value;
  QString labelKey;
  bool warning = false;
  bool operator==(const GroupMemberMenuEntry&) const = default;
};

// The entries the user may pick for the member, in menu order; empty: the row has no menu.
QList<GroupMemberMenuEntry> groupMemberMenuEntries(const ChatController& c,
                                                   const nlohmann::json& member);

// Private chat: asks, converts, toasts. True when converted.
core::Task<bool> runConvertToGroup(ChatController& c, ChatGroupPrompts prompts,
                                   std::function<bool()> pageShown);

// The runtime settings dialog's save: the all-muted change first (its failure sends nothing
// more), then the invite change; nothing changed counts as saved. True when saved: the dialog
// closes. The toast shows only while the dialog is.
core::Task<bool> saveGroupRuntimeSettings(ChatController& c, bool allMembersMuted,
                                          bool allowMemberInvite,
                                          std::function<bool()> dialogShown);

// Asks for the own group nickname (at most 255 characters) and saves it as typed.
core::Task<void> runSetMyGroupNickname(ChatController& c, ChatGroupPrompts prompts);

// The member panel's side of an action.
struct GroupMemberPanel {
  std::function<bool()> shown;
  std::function<void()> close;
};

// One member menu action (a value of groupMemberMenuEntries) for the member shown as
// `displayName`; unknown values are ignored.
core::Task<void> runGroupMemberAction(ChatController& c, QString value, nlohmann::json member,
                                      QString displayName, ChatGroupPrompts prompts,
                                      GroupMemberPanel panel);

// The add-members dialog's confirm: true when the members were added (the dialog closes).
core::Task<bool> confirmAddMembers(ChatController& c, QStringList friendIds, QStringList agentIds,
                                   std::function<bool()> dialogShown);

} // namespace yorb::chat
