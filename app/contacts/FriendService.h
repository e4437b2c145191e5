#pragma once

// FriendService: the one source of the signed-in user's friends, the friend requests addressed to
// the user and a cache of other users' public profiles. Screens read its lists and lookups and
// change them only through its operations. REST loads fill the lists; the chat service hands it
// the friend events the server pushes over the socket, which keep them current.
//
// The work is done by three part objects, each holding only a reference back to the service
// (all state lives here), reached through the forwarding operations below:
//   FriendApi            the REST calls that load and change the lists, the search, the pin
//   FriendProfileLookup  the lookups by user id and the profile fetches
//   FriendEventHandler   applies one friend event
//
// A reset (sign-out, clearing local data) empties everything; a reply that arrives after a reset
// was asked for the previous user and changes nothing.

#include "contacts/FriendListModels.h"
#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "core/state/Observable.h"
#include "records/FriendRecords.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::http {
class HttpClient;
struct HttpError;
} // namespace yorb::http

namespace yorb::contacts {

class FriendApi;
class FriendEventHandler;
class FriendProfileLookup;

class FriendService : public QObject {
  Q_OBJECT
public:
  // What AuthService.bindHttpClient does for a client: base URL, bearer token, locale header,
  // refresh and retry.
  using HttpBinder = std::function<void(http::HttpClient*)>;

  // Empty lists and caches, the three parts made; no HTTP client until init.
  explicit FriendService(QObject* parent = nullptr);
  ~FriendService() override;

  // FriendApi.init: the service's own client (10 s to connect and to receive, the default base
  // URL), made once and handed to the binder. Gives the service.
  FriendService* init(const HttpBinder& bindHttpClient);
  http::HttpClient* httpClient() const { return httpClient_; }

  FriendApi& api() { return *api_; }
  FriendProfileLookup& profiles() { return *profiles_; }
  FriendEventHandler& events() { return *events_; }

  // ---- State
  FriendListModel friends;
  FriendRequestListModel friendRequests;
  // Raised by 1 for every profile stored in the cache; names and avatars redraw on it.
  core::Observable<qint64> profileRevision{0};
  // Users whose profile is known to be missing; not asked for again before the next reset.
  QSet<QString> missingProfileIds;
  QHash<QString, FriendProfile> profileCache;

  // Counts resets: work that awaited a reply compares it before it writes.
  quint64 stateGeneration() const { return generation_; }

  // ---- Events
  // Applies one friend event payload; gives the reading error of an event that could not be read
  // (and then changed nothing).
  std::optional<QString> applyEvent(const json::Json& event);

  // ---- Lifecycle
  // Empties both lists, the profile cache and the missing set, and sets the revision to 0.
  void resetState();

  // ---- REST (FriendApi); each completes normally, failures are logged and most are toasted
  core::Task<void> loadFriends();
  core::Task<void> loadFriendRequests();
  core::Task<FriendRequestSendResult> sendFriendRequest(QString userId);
  core::Task<QList<UserSearchResult>> searchUsers(QString keyword);
  core::Task<bool> handleFriendRequest(QString requestId, bool accept);
  core::Task<bool> blockUser(QString userId);
  core::Task<bool> deleteFriend(QString userId);
  core::Task<bool> updateRemark(QString userId, QString remarkName);
  core::Task<bool> setFriendPinned(QString userId, bool pinned);

  // ---- Profiles and lookups (FriendProfileLookup)
  // A display name, or none.
  core::Task<std::optional<QString>> fetchUserProfile(QString userId);
  // Completes when every fetch it started has finished.
  core::Task<void> fetchUserProfilesBatch(QStringList userIds);
  std::optional<Friend> friendById(const QString& userId) const;
  std::optional<QString> remarkNameOf(const QString& userId) const;
  std::optional<QString> usernameOf(const QString& userId) const;
  std::optional<QString> avatarUrlFor(const QString& userId) const;
  std::optional<QString> introductionOf(const QString& userId) const;
  std::optional<QString> displayNameOf(const QString& userId) const;
  bool isFriend(const QString& userId) const;

  // The text shown or logged for a failed request: the `msg` of a JSON-object reply body, else
  // the error's own message, else the translated unknown-error text.
  static QString errorMessage(const http::HttpError& error);

Q_SIGNALS:
  // After every resetState.
  void stateReset();

private:
  friend class FriendApi;

  http::HttpClient* httpClient_ = nullptr;
  std::unique_ptr<FriendApi> api_;
  std::unique_ptr<FriendProfileLookup> profiles_;
  std::unique_ptr<FriendEventHandler> events_;
  quint64 generation_ = 0;
};

} // namespace yorb::contacts
