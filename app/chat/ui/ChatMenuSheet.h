#pragma once

// The chat menu: the sheet of the open conversation's actions that the header's menu button
// opens, with the members panel, the invite sheet, the agent picker and the notification choice
// it leads to. What lies outside the
// chat (favourites, webhooks) comes in through the hooks.

#include "core/async/Task.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace yorb::chat {

class ChatController;

struct ChatMenuHooks {
  // The user's favourite session ids; empty on failure.
  std::function<core::Task<QStringList>()> favoriteIds;
  // Adds or removes the favourite (the result is not shown) and refreshes the lists that show it.
  std::function<core::Task<void>(QString sessionId, bool favorite)> setFavorite;
  std::function<void(QString sessionId)> openWebhooks;
};

// Completes when the menu has closed.
core::Task<void> openChatMenu(ChatController& c, QWidget* page, ChatMenuHooks hooks);
// The group's members, each with the actions the user's role allows on them; completes when the
// panel has closed.
core::Task<void> openGroupMembersPanel(ChatController& c, QWidget* page);
// Friends and own agents to add to the group (only when the user may invite); completes when the
// sheet has closed.
core::Task<void> showInviteSheet(ChatController& c, QWidget* page);
// The delegate entries' picker over every agent, or the voice agents only: the picked agent's id,
// none when it closed without a pick.
core::Task<std::optional<QString>> openDelegateAgentPicker(ChatController& c, QWidget* page,
                                                           bool voiceOnly);
// The group's all-muted and invite switches; nothing is sent before save.
core::Task<void> showGroupRuntimeSettingsDialog(ChatController& c, QWidget* page);

} // namespace yorb::chat
