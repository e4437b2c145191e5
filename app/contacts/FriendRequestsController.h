#pragma once

// FriendRequestsController: the controller of the friend requests page. The requests belong to
// FriendService; the controller adds the reload flag and a busy mark per request, so a second
// press on a request that is being handled does nothing.

#include "core/async/Task.h"
#include "records/FriendRecords.h"

#include <QHash>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>

namespace yorb::contacts {

class FriendService;

class FriendRequestsController : public QObject {
  Q_OBJECT
public:
  using ShowToast = std::function<void(QString, bool)>; // text, is error

  explicit FriendRequestsController(QObject* parent = nullptr);
  // Starts the first load at once.
  FriendRequestsController(FriendService* service, ShowToast showToast, QObject* parent = nullptr);

  FriendService* friendService() const { return friends_; }

  QProperty<bool> loading{false};
  QProperty<QHash<QString, bool>> processing;

  bool isProcessing(const QString& requestId) const;
  core::Task<void> loadRequests();
  core::Task<bool> handleRequest(FriendRequest request, bool accept);
  void showAcceptedToast(const FriendRequest& request) const;

private:
  void setProcessing(const QString& id, bool on);

  FriendService* friends_ = nullptr;
  ShowToast showToast_;
};

} // namespace yorb::contacts
