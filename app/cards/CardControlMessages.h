#pragma once

#include <QStringView>

namespace yorb::im {
struct MessageModel;
}

namespace yorb::cards {

// The message texts the chat list never shows: exec-approval resolution markers, approval
// commands, open-session links and card links that give no card (question replies among them).
bool isHiddenCardControlMessage(QStringView text);

// The list's test: a control message is hidden only when an agent sent it, or the signed-in user
// (`selfId`, may be empty) did from one of their clients. Anyone else's stays visible as text, so
// that nobody can slip an approval or a reply into the chat unseen.
bool isHiddenCardControlMessage(const im::MessageModel& message, QStringView selfId);

// Whether the sender of a message may change the state of the cards above it (statuses) or hide
// its control messages: agents only, and for hiding also the signed-in user.
bool isAgentMessage(const im::MessageModel& message);
bool isOwnMessage(const im::MessageModel& message, QStringView selfId);

// The seven terminal approval states, exact and case-sensitive.
bool isTerminalApprovalState(QStringView status);

} // namespace yorb::cards
