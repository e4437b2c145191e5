#pragma once

// ContactsController: the controller of the contacts tab and of the add-friend and new-group
// dialogs. It holds the user search the tab and the add-friend dialog share, and turns the
// gestures on friends and search hits into FriendService calls and navigation. What needs a
// screen (confirm dialogs, toasts, opening pages) is handed in by the composition root.

#include "core/async/Task.h"
#include "records/FriendRecords.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QProperty>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::im {
class ImService;
class SessionService;
} // namespace yorb::im

namespace yorb::contacts {

class FriendService;

// The storage key of the contacts list's scroll position.
inline constexpr QLatin1StringView kContactsScrollKey{"home_contacts_scroll"};

// The eight colours of contact avatars, picked by a hash of the user id that is the same in every
// run and on every machine (FNV-1a over the id's UTF-8 bytes).
QColor contactAvatarColor(const QString& userId);
quint32 contactAvatarHash(const QString& userId);

class ContactsController : public QObject {
  Q_OBJECT
public:
  struct Environment {
    // A destructive yes-or-no question: title, message; true when confirmed.
    std::function<core::Task<bool>(QString, QString)> confirmDestructive;
    std::function<void(QString, bool)> showToast; // text, is error
    // Makes (or finds) the private session with the peer and opens its chat: title, peer id, type.
    std::function<core::Task<std::optional<QString>>(QString, QString, qint64)>
        ensurePrivateSession;
    std::function<void(QString, QString, QString)> openChat; // session id, title, type
    // A named route with its parameters and arguments.
    std::function<void(QString, QVariantMap, QVariantMap)> openRoute;
    std::function<core::Task<void>()> scanQrCode;
    // Closes the add-friend or new-group dialog when one is open.
    std::function<void()> closeDialog;
  };

  explicit ContactsController(QObject* parent = nullptr);
  ContactsController(core::ServiceRegistry& registry, Environment environment,
                     QObject* parent = nullptr);

  FriendService* friendService() const { return friends_; }
  Environment& environment() { return env_; }

  // ---- Search state, shared by the tab and the add-friend dialog
  QProperty<QString> searchText;
  QProperty<QList<UserSearchResult>> searchResults;
  QProperty<QSet<QString>> sentRequestUsernames;
  QProperty<bool> searchLoading{false};
  QProperty<bool> searchActive{false};

  // Scroll positions of the tab's lists by storage key, kept while the home route lives so a page
  // built again opens where the user left it.
  QHash<QString, int> scrollOffsets;

  // Requests of status 0.
  int pendingRequestCount() const;
  // Some friend has exactly this username.
  bool isAlreadyFriend(const UserSearchResult& hit) const;

  core::Task<void> ensureLoaded();
  core::Task<void> reload();
  // Every search counts: a reply for an older search, or one after a reset, is dropped.
  core::Task<void> searchUsers(QString keyword);
  void resetSearch();
  core::Task<bool> sendFriendRequest(UserSearchResult hit);
  void openAccountInfo(const Friend& person);
  core::Task<void> openChatWithFriend(Friend person);
  core::Task<void> openChatWithNewFriend(Friend person);
  core::Task<void> confirmDeleteFriend(Friend person);
  core::Task<void> confirmBlockFriend(Friend person);
  core::Task<bool> deleteFriend(Friend person);
  core::Task<bool> blockFriend(Friend person);
  core::Task<void> scanQrCode();
  // True when the group was made (its chat is then open).
  core::Task<bool> createGroup(QString name);

Q_SIGNALS:
  // Ask the add-friend dialog's field for focus-free updates: the search text changed in code.
  void searchReset();

private:
  void toast(const QString& text, bool isError) const;

  core::ServiceRegistry* registry_ = nullptr;
  FriendService* friends_ = nullptr;
  im::ImService* chat_ = nullptr;
  Environment env_;
  quint64 searchGeneration_ = 0;
};

} // namespace yorb::contacts
