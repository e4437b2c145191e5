#pragma once

// The friend service's two lists as screens show them. Neither is ever sorted: they keep the
// service's order of the last full load, with entries that events or actions added since at the
// front, and an entry that is already present is replaced where it stands.

#include "core/state/RecordListModel.h"
#include "records/FriendRecords.h"

namespace yorb::contacts {

class FriendListModel : public core::RecordListModel<Friend> {
public:
  using RecordListModel::RecordListModel;

  qsizetype indexOfUser(const QString& userId) const {
    return indexWhere([&userId](const Friend& f) { return f.userId == userId; });
  }
  // Replaces the friend with the same user id in place, or puts it at the front.
  void upsert(Friend f) {
    const QString userId = f.userId;
    replaceOrInsertFront([&userId](const Friend& e) { return e.userId == userId; }, std::move(f));
  }

protected:
  QVariant displayText(const Friend& f) const override { return f.nickname; }
};

class FriendRequestListModel : public core::RecordListModel<FriendRequest> {
public:
  using RecordListModel::RecordListModel;

  qsizetype indexOfRequest(const QString& id) const {
    return indexWhere([&id](const FriendRequest& r) { return r.id == id; });
  }

protected:
  QVariant displayText(const FriendRequest& r) const override { return r.nickname; }
};

} // namespace yorb::contacts
