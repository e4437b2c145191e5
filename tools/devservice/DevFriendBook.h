#pragma once

#include "DevState.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace yorb::devservice {

// The friendships, friend requests, blocks and friend event logs of every account, in memory.
// Every change that concerns a user appends an event to that user's log (its sequence numbers
// start at 1 and only grow) and is handed to `push`, which sends it to the user's sockets.
//
// Seed keys of an account: "friends" (user ids: mutual friendships), "friend_requests"
// ([{from_user_id, message?}]: pending requests to the account) and "accepts_friend_requests"
// (true: a request to the account is accepted at once).
struct DevFriendBook {
  struct Link {
    QString friendId;
    QString remarkName;
    bool pinned = false;
    qint64 rowId = 0;
    qint64 pinnedAt = 0; // ms; 0 while not pinned
  };
  struct Request {
    QString id;
    QString fromUserId;
    QString toUserId;
    QString message;
    int status = 0; // 0 pending, 1 accepted, 2 rejected
    qint64 createdAtMs = 0;
  };

  // The user id of the one visitor profile the service knows.
  static QString visitorId() { return QStringLiteral("9000001"); }

  DevFriendBook(const DevState& state, std::function<void(const QString&, const Json&)> push);

  const DevAccount* account(const QString& id) const { return state_.findById(id); }
  const std::vector<Link>& friendsOf(const QString& owner) const;
  Link* link(const QString& owner, const QString& friendId);
  bool areFriends(const QString& a, const QString& b) const;
  bool blocked(const QString& owner, const QString& other) const;
  Request* request(const QString& id);
  std::vector<Request> requestsTo(const QString& userId) const; // newest first

  // The objects the service hands out.
  Json friendJson(const QString& owner, const Link& link) const;
  Json requestJson(const Request& request) const;
  Json userJson(const DevAccount& account) const;

  // `from` asks `to`; an account that accepts at once makes them friends. Gives the request.
  const Request& sendRequest(const QString& from, const QString& to, const QString& message);
  void handle(Request& request, bool accept);
  void unfriend(const QString& a, const QString& b);
  void block(const QString& owner, const QString& other);
  void setRemark(const QString& owner, Link& link, const QString& remark);

  // Appends to the user's log (the sequence number is filled in) and pushes it.
  void record(const QString& userId, Json event);
  const std::vector<Json>& eventsOf(const QString& userId) const;
  qint64 latestSeq(const QString& userId) const;
  int syncPageSize = 50;

private:
  void befriend(const QString& a, const QString& b);
  void seed(const DevAccount& account);

  const DevState& state_;
  std::function<void(const QString&, const Json&)> push_;
  QHash<QString, std::vector<Link>> friends_;
  std::vector<Request> requests_;
  QHash<QString, QSet<QString>> blocks_;
  QHash<QString, std::vector<Json>> events_;
  QSet<QString> autoAccept_;
  qint64 nextRowId_ = 1;
  qint64 nextRequestId_ = 1;
};

} // namespace yorb::devservice
