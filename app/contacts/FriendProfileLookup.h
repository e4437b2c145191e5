#pragma once

// FriendProfileLookup: the friend service's lookups by user id (friends first, the profile cache
// second; they never fetch) and the fetches of other users' public profiles into the cache.

#include "core/async/Task.h"
#include "records/FriendRecords.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace yorb::http {
struct HttpError;
}

namespace yorb::contacts {

class FriendService;

class FriendProfileLookup {
public:
  explicit FriendProfileLookup(FriendService& service) : service_(service) {}

  // These three trim the id they are given.
  std::optional<Friend> friendById(const QString& userId) const;
  std::optional<QString> remarkNameOf(const QString& userId) const;
  bool isFriend(const QString& userId) const;
  // These three compare the id unchanged: the friend's value, else the cached profile's, each
  // trimmed and only when not empty.
  std::optional<QString> usernameOf(const QString& userId) const;
  std::optional<QString> avatarUrlFor(const QString& userId) const;
  std::optional<QString> introductionOf(const QString& userId) const;
  // A friend's nickname, else username; without a friend the cached profile's nickname, else
  // username (trimmed, only when not empty); none when nothing is known. The id is trimmed.
  std::optional<QString> displayNameOf(const QString& userId) const;

  // The display name of a user's profile, fetched unless cached: none for an id that is not only
  // decimal digits or is known missing. A 404 or a reply without a data object marks the id
  // missing; other failures leave no trace, so the id is asked for again later.
  core::Task<std::optional<QString>> fetchProfile(QString userId);
  // Fetches, all at once, the profiles of the ids that are no friend's, not cached and not known
  // missing (each id once); completes when all have finished.
  core::Task<void> fetchProfiles(QStringList userIds);

  QString errorMessage(const http::HttpError& error) const;

private:
  std::optional<QString> friendOrCached(const QString& userId, QString Friend::*field,
                                        const char* key) const;

  FriendService& service_;
};

} // namespace yorb::contacts
