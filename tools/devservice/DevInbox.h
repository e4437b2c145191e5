#pragma once

// Every user's inbox: each message, edit and revoke delivered to the user gets the user's next
// inbox number and is kept, whether a socket of the user was there to take it or not, so that
// pull_sync can hand out what a client missed, in pages.

#include "DevJson.h"

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace yorb::devservice {

class DevState;

struct DevInboxPage {
  std::vector<Json> messages; // as pull_sync_resp lists them
  bool hasMore = false;
};

class DevInbox {
public:
  static constexpr int kDefaultPageSize = 50;

  // The user's next number; the user's count starts at the seed's latest_inbox_seq, and the
  // account keeps the newest for the sign-in's `auth_ack`.
  qint64 nextSeq(DevState& state, const QString& userId);
  // Keeps a delivered frame (`push_msg`, `push_edit` or `push_revoke`) whose payload carries its
  // inbox_seq.
  void keep(const QString& userId, const QString& cmd, const Json& payload);
  // What came after `since`, at most `pageSize` entries: messages as they were pushed, edits
  // marked `sync_event` "edit", revokes as the revoked message with `is_revoked` true.
  DevInboxPage pageAfter(const QString& userId, qint64 since) const;

  // Told of every frame kept (`push_msg`, `push_edit` or `push_revoke` and its payload), so the
  // history and the session reads can follow them.
  std::function<void(const QString& userId, const QString& cmd, const Json& payload)> onKept;

  int pageSize = kDefaultPageSize;
  // Carried by every page while set (an object: session id -> unread count).
  Json unreadSnapshot;

private:
  QHash<QString, qint64> seqs_;
  QHash<QString, std::vector<Json>> entries_; // user id -> pulled form, in inbox order
};

} // namespace yorb::devservice
