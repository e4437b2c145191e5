#pragma once

// SessionFavoritesController: the state of the favorite sessions page: the entries as the
// service lists them, whether a load runs, and the search text the page filters them by.

#include "conversations/UserSessionFavoriteService.h"

#include <QObject>
#include <QPointer>
#include <QProperty>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::conversations {

// The entries whose title, else whose peer nickname, holds `query` (trimmed, any case); all of
// them, in their order, for a blank query.
QList<FavoriteSessionEntry> filterFavorites(const QList<FavoriteSessionEntry>& entries,
                                            const QString& query);

class SessionFavoritesController : public QObject {
  Q_OBJECT
public:
  // The conversation list is looked up in `registry` (the process registry when none).
  explicit SessionFavoritesController(UserSessionFavoriteService* favorites,
                                      core::ServiceRegistry* registry = nullptr,
                                      QObject* parent = nullptr);

  UserSessionFavoriteService* favorites() const { return favorites_; }

  // The page's start hook: the first load.
  void onInit();
  // Replaces the entries with the service's; reloads may overlap, each one replaces the list.
  core::Task<void> loadFavorites();
  void setSearchQuery(const QString& text) { searchQuery = text; }
  void clearSearch() { searchQuery = QString(); }
  QList<FavoriteSessionEntry> visibleFavorites() const {
    return filterFavorites(entries.value(), searchQuery.value());
  }
  // Removes the favorite; on success its rows go and the conversation list reloads its ids.
  core::Task<bool> unfavorite(QString sessionId);

  QProperty<QList<FavoriteSessionEntry>> entries;
  QProperty<bool> loading{true};
  QProperty<QString> searchQuery;

private:
  QPointer<UserSessionFavoriteService> favorites_;
  core::ServiceRegistry* registry_;
  int loadsRunning_ = 0;
};

} // namespace yorb::conversations
