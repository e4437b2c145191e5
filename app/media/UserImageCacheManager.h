#pragma once

// The per-user image caches: every signed-in user has a cache of their own
// ("yorb_user_<id>_img_cache": 365 days, 500 files, 10 downloads at once), so users never share
// cached images; while nobody is signed in the shared default cache stands in.

#include "core/images/NetworkImageLoader.h"

#include <QString>
#include <QStringList>

namespace yorb::chat {

class UserImageCacheManager {
public:
  UserImageCacheManager() = delete;

  static core::ImageCacheSettings settings();
  // "yorb_user_" + id + "_img_cache"; an id that is not a plain name is written in hex behind a
  // dot, so it can never leave the cache folder or meet another user's name.
  static QString cacheKeyFor(const QString& userId);

  // The cache of the store's active user (its id trimmed), else the shared default.
  static core::NetworkImageLoader* current();
  // The cache of that user id as given, made on first use and kept for the process.
  static core::NetworkImageLoader* forUser(const QString& userId);

  // Makes current() the cache every network image view uses by default.
  static void install();

  // Drops the old and the new avatar picture from the user's caches after an avatar change, so
  // that the next display loads them afresh. Nothing without a user id; a failure is logged.
  static void evictAvatar(const QString& newUrl, const QString& oldUrl, const QString& userId);
};

// The texts trimmed, without empty ones and later repeats (compared exactly), in their order.
QStringList trimmedUnique(const QStringList& texts);

// Removes each URL (trimmed; empty ones and repeats dropped) from the user's file cache and from
// the decoded images in memory. Nothing when the trimmed user id is empty. Gives the failure,
// empty when there was none.
QString evictCachedImages(const QString& userId, const QStringList& urls);

} // namespace yorb::chat
