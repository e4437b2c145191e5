#pragma once

// Paging the open session's window: one page of up to 40 stored messages next to either bound,
// read by keyset on (created_at, msg_id), and the server backfill of older history when the store
// runs short (its rows reach the window through the change bus).

#include "core/async/Task.h"
#include "im/ImPart.h"

#include <QSet>
#include <QString>

namespace yorb::im {

// A page uses up to 40 rows; the 41st read only tells that more exist.
inline constexpr int kHistoryPageSize = 40;
inline constexpr int kHistoryPageRead = kHistoryPageSize + 1;
inline constexpr int kBackfillLimit = 40;

class ImHistoryPaging : public ImPart {
public:
  ImHistoryPaging(ImService& im, ImState& state) : ImPart(im, state) {}

  core::Task<void> requestNewerMessages();
  core::Task<void> requestOlderMessages();
  core::Task<void> loadNewerMessages(QString sessionId);
  core::Task<void> loadOlderMessages(QString sessionId);
  core::Task<void> backfillOlderFromServer(QString beforeId, QString sessionId);
  bool isBackfilling(const QString& sessionId, const QString& beforeId) const {
    return backfillKeys_.contains(sessionId + QLatin1Char(':') + beforeId);
  }

  // The backfill the last older page started, while it runs for the open session; else none.
  core::Task<void> runningOlderBackfill() const;

  void onRuntimeStateReset() override {
    backfillKeys_.clear();
    olderBackfill_ = core::Task<void>();
    olderBackfillSession_.clear();
  }

private:
  bool isOpen(const QString& sessionId) const;
  void startOlderBackfill(const QString& beforeId, const QString& sessionId);

  // Backfills in flight, by session id ":" before-id.
  QSet<QString> backfillKeys_;
  // Kept so that the chat can hold its reader in place until the service's rows are in.
  core::Task<void> olderBackfill_;
  QString olderBackfillSession_;
};

} // namespace yorb::im
