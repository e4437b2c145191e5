#pragma once

// DeepLinkService: the share links the operating system opens with the application. A user link
// (the share site + "/u/" + code) opens that user's account page, a group link ("/g/" + code) the
// group's invitation page, once somebody is signed in: a link that arrives while signed out, or
// while another link is being resolved, waits as the pending link. Other links are ignored. A
// processing that starts while the same link still resolves shares that resolve, so the page
// opens once.

#include "core/async/Task.h"
#include "core/async/TimerSource.h"
#include "core/enums/AppEnumerations.h"

#include <QBindable>
#include <QObject>
#include <QPropertyNotifier>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace yorb::core {

class DeepLinkSource;

inline constexpr int kInitialLinkWaitMs = 3000;
inline constexpr const char* kAccountInfoRoute = "/account-info";
inline constexpr const char* kGroupInviteRoute = "/group-invite";

// The user behind a friend code.
struct FriendLinkInfo {
  QString userId;
  QString username;
  QString nickname;
  QString avatarUrl;
};

// The invitation behind a group code.
struct GroupLinkInfo {
  QString code;
  QString sessionId;
  QString groupName;
  QString ownerNickname;
  qint64 memberCount = 0;
  bool isMember = false;
};

// A resolved code: the info, or whether the service called the code invalid, with a message.
template <class Info> struct LinkLookup {
  std::optional<Info> info;
  bool invalidCode = false;
  QString message;
};

struct PendingLink {
  std::optional<PendingLinkType> type;
  QString code;

  bool isEmpty() const;
  bool operator==(const PendingLink&) const = default;
};

struct DeepLinkScanResult {
  DeepLinkScanStatus status = DeepLinkScanStatus::unsupported;
  QString message;
};

class DeepLinkService : public QObject {
  Q_OBJECT
public:
  struct Environment {
    QBindable<bool> isLoggedIn;
    std::function<Task<LinkLookup<FriendLinkInfo>>(QString code)> resolveFriend;
    std::function<Task<LinkLookup<GroupLinkInfo>>(QString code)> resolveGroup;
    // Opens a route with the arguments (also given as its parameters); none: the root router.
    std::function<void(const QString& route, const QVariantMap& arguments)> openRoute;
    std::shared_ptr<DeepLinkSource> source;
    // The share site; empty: shareSiteBaseUrl().
    QString shareSiteUrl;
    TimerSource* timers = nullptr; // none: the system's
  };

  // Without an environment: nothing to follow or open (the registry's default construction).
  DeepLinkService();
  explicit DeepLinkService(Environment environment, QObject* parent = nullptr);

  // The two bases, the sign-in watcher, the link stream, then the initial link (at most 3 s).
  Task<void> init();

  void handleLink(const QUrl& uri);
  // A user link (tried first) or a group link becomes the pending link: true. False leaves the
  // pending link as it was.
  bool parsePendingLink(const QUrl& uri);
  Task<DeepLinkScanResult> processPendingLink();
  // A scanned text: only a user or group link of the share site is acted on (the text is never
  // opened as an address); signed out it waits as the pending link (queued).
  Task<DeepLinkScanResult> handleScannedLink(QString text);
  // Resolve the code and open the account or invitation page. Every outcome empties the pending
  // link (once the resolve has answered, before the page opens) unless a newer one came meanwhile.
  Task<DeepLinkScanResult> openFriendLink(QString code);
  Task<DeepLinkScanResult> openGroupLink(QString code);

  // A base with a scheme and a host, else none.
  static std::optional<QUrl> parseShareBaseUrl(const QString& text);
  // The code of `link` under `base`: equal scheme and host (trimmed, any case), equal ports (0
  // when absent), the base's path segments followed by exactly one more (segments empty after
  // trimming dropped; the code is that segment decoded and trimmed, never "." or ".."). Empty
  // when it does not match.
  static QString matchShareLink(const QUrl& link, const std::optional<QUrl>& base);

  std::optional<QUrl> userShareBaseUrl() const { return userShareBaseUrl_; }
  std::optional<QUrl> groupShareBaseUrl() const { return groupShareBaseUrl_; }
  PendingLink pendingLink() const { return pending_; }
  bool isBusy() const { return busy_; }

Q_SIGNALS:
  // Every outcome of a processing.
  void linkProcessed(const yorb::core::DeepLinkScanResult& result);

private:
  bool signedIn() const;
  Task<DeepLinkScanResult> openPending(PendingLink link);
  // Clears the pending link when it is still `link`.
  void releasePending(const PendingLink& link);
  void openRoute(const QString& route, const QVariantMap& arguments);

  Environment env_;
  std::optional<QUrl> userShareBaseUrl_;
  std::optional<QUrl> groupShareBaseUrl_;
  PendingLink pending_;
  bool busy_ = false;
  // The link being resolved and its run, which a processing of the same link awaits instead of
  // resolving it again.
  PendingLink inFlight_;
  Task<DeepLinkScanResult> inFlightRun_;
  QPropertyNotifier signedInFollower_;
};

} // namespace yorb::core
