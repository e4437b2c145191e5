#pragma once

// The inbox cursor: the highest inbox sequence number the client has applied for the signed-in
// user. It is resolved once per sign-in from the store and the preferences, only grows, is stored
// under "inbox_seq_cursor_" + user id, and is what pull_sync names to fetch what was missed. A
// user whose store was empty at sign-in starts at the service's newest number; the bootstrap floor
// ("bootstrap_inbox_seq_floor_" + user id) keeps the cursor there across restarts while the store
// stays empty. Pull requests are coalesced to one per 2000 ms, the smallest since value winning.

#include "core/async/Task.h"
#include "core/json/JsonReaders.h"
#include "im/ImPart.h"

#include <QString>

#include <optional>

namespace yorb::im {

// The cursor for a user from the floor, the store's highest sequence and message count and the
// stored cursor: the largest of them, except that a stored cursor over an empty store without a
// floor (the database file was removed) resolves to 0, so the next pull fetches the history again.
// Over a store that replaced a damaged one the stored cursor stands: the next pull then fetches
// what came since, which a new device's start at the service's newest number would skip.
qint64 resolveInboxCursor(qint64 floor, qint64 localMax, qint64 messageCount, qint64 persisted,
                          bool storeReplaced = false);

class ImInboxCursor : public ImPart {
public:
  using ImPart::ImPart;

  core::Task<void> loadInboxSeqCursor();
  void advanceInboxSeq(const json::Json& value);
  qint64 advanceInboxSeqAtLeast(qint64 value);
  void saveInboxSeqCursor();
  void persistInboxSeqCursor(const QString& userId, qint64 value);

  void loadBootstrapInboxFloor();
  void raiseBootstrapInboxFloor(const json::Json& value);
  void saveBootstrapInboxFloor();
  void persistBootstrapInboxFloor(const QString& userId, qint64 value);
  void clearBootstrapInboxFloor();

  core::Task<void> applyLatestInboxSeq(json::Json payload);

  core::Task<void> pullSync(std::optional<qint64> sinceSeq);
  void schedulePullSync(std::optional<qint64> sinceSeq);
  core::Task<void> runScheduledPullSync();

  core::Task<void> savePreferenceMap(QString key, json::Json map);

  // A pending since value stays for the next run.
  void onChannelClosed() override;
  void onDisconnected() override;
  void onRuntimeStateReset() override;

private:
  // The signed-in user's id; none without the authentication service or a user.
  std::optional<QString> signedInUserId() const;
  bool canPull() const;
};

} // namespace yorb::im
