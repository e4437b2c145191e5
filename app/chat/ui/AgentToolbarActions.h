#pragma once

// What a tap on an agent toolbar item does: a local action of the client (the command list, the
// audit switch, the agent's sessions, files on the agent's host, the queue sheet, the visitor's
// information, ban and close) or the item's action sent to the service, after a confirmation when
// the item asks for one. The progress rings' taps and the selects' choices end here too.

#include "core/async/Task.h"
#include "records/agentrun/AgentToolbarSnapshot.h"

#include <QColor>
#include <QPointer>
#include <QString>

class QWidget;

namespace yorb::chat {

class ChatController;

// True without asking when the text or the title is blank; else the user's answer to a
// destructive confirmation.
core::Task<bool> confirmIfNeeded(const QWidget* context, QString text, QString title);

core::Task<void> performToolbarClientAction(ChatController& controller, QPointer<QWidget> context,
                                            agentrun::AgentToolbarSnapshot snapshot,
                                            agentrun::AgentToolbarItem item);

core::Task<void> handleToolbarProgressTap(ChatController& controller, QPointer<QWidget> context,
                                          agentrun::AgentToolbarSnapshot snapshot,
                                          agentrun::AgentToolbarItem item, QColor color,
                                          bool blocked);

// A choice in a select goes to the service as "select", never asking first.
void handleToolbarOptionSelected(ChatController& controller,
                                 const agentrun::AgentToolbarSnapshot& snapshot,
                                 const agentrun::AgentToolbarItem& item, const QString& optionId);

// The audit switch is offered: the feature is on, someone is signed in and the chat has a target
// agent. Its state is the stored switch of that agent and user.
bool isAuditToggleOffered(ChatController& controller);
bool auditSwitch(ChatController& controller);
// Asks before switching on; switching off asks nothing. Writes through the audit store.
core::Task<void> toggleAuditSwitchAsking(ChatController& controller, QPointer<QWidget> context);

// A command picked in the command list: its exec text at the caret as "/exec " (nothing for an
// empty one); the command is recorded as recently used either way.
void insertToolbarCommand(ChatController& controller, const agentrun::AgentToolbarCommand& command);

} // namespace yorb::chat
