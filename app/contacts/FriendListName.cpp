/*
 * Settles the name in two steps: a listed friend answers alone, even with an empty username, and
 * only an id without a friend goes on to the cached profile, whose blank values are skipped.
 */
#include "contacts/FriendListName.h"

#include "contacts/FriendService.h"
#include "core/text/TextTrim.h"

namespace yorb::contacts {

std::optional<QString> friendListName(const FriendService& friends, const QString& userId) {
  if (const std::optional<Friend> f = friends.friendById(userId)) {
    if (!f->nickname.isEmpty()) return f->nickname;
    return f->username;
  }
  const auto cached = friends.profileCache.constFind(userId);
  if (cached == friends.profileCache.constEnd()) return std::nullopt;
  for (const char* key : {"nickname", "username"}) {
    const QString value = text::trimmed(cached->value(QLatin1String(key)));
    if (!value.isEmpty()) return value;
  }
  return std::nullopt;
}

} // namespace yorb::contacts
