// The agent delivery status column of stored messages, one message or a batch at a time.
#include "store/LocalDb.h"

#include "core/text/TextTrim.h"

namespace yorb::store {

namespace {

// Both writers share this text, so the bind order is the same in each: the status is mark 1 and
// the id mark 2.
constexpr const char* kUpdateDeliveryStatus =
    "UPDATE messages SET agent_delivery_status = ? WHERE msg_id = ?";

} // namespace

core::Task<core::Outcome<bool>> LocalDb::updateAgentDeliveryStatus(QString msgId, QString status,
                                                                   ForUser forUser) {
  const QString id = text::trimmed(msgId);
  const QString value = text::trimmed(status);
  // A blank id or status gives success(false) and no job is made.
  if (id.isEmpty() || value.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto write = [id, value](SqliteDatabase& db) {
    SqliteStatement st = db.prepare(kUpdateDeliveryStatus);
    st.bind(1, value);
    st.bind(2, id);
    st.run();
    // True means the statement ran: an id that matches no message updates no row and still gives
    // true.
    return true;
  };
  auto job = readOr(QStringLiteral("updateAgentDeliveryStatus"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

core::Task<core::Outcome<bool>>
LocalDb::updateAgentDeliveryStatusBatch(QList<QPair<QString, QString>> updates, ForUser forUser) {
  if (updates.isEmpty()) co_return core::Outcome<bool>::success(false);
  auto write = [updates = std::move(updates)](SqliteDatabase& db) {
    // One transaction spans the whole list, so the updates are committed together and not one by
    // one.
    SqliteTransaction tx(db);
    SqliteStatement st = db.prepare(kUpdateDeliveryStatus);
    for (const auto& [msgId, status] : updates) {
      const QString id = text::trimmed(msgId);
      const QString value = text::trimmed(status);
      // A blank pair is passed over and the rest still run, so a list of only blank pairs commits
      // nothing and gives true.
      if (id.isEmpty() || value.isEmpty()) continue;
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      st.reset();
      st.bind(1, value);
      st.bind(2, id);
      st.run();
    }
    tx.commit();
    return true;
  };
  auto job = readOr(QStringLiteral("updateAgentDeliveryStatusBatch"), std::move(write), false,
                    std::move(forUser));
  co_return co_await std::move(job);
}

} // namespace yorb::store
