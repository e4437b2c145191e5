#pragma once

// The name lists show for a user: a friend's nickname, else username; else the cached profile's
// nickname, else username. It reads only the friend service (no remark: that is the chat's), so
// every screen names people alike whether or not a conversation list exists.

#include <QString>

#include <optional>

namespace yorb::contacts {

class FriendService;

std::optional<QString> friendListName(const FriendService& friends, const QString& userId);

} // namespace yorb::contacts
