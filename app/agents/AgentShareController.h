#pragma once

// AgentShareController: the state of one agent's share sheet. It lists the users the agent is
// shared with, grants a share to a friend and revokes one, one change at a time. Names and avatars
// come from the friend service, which lives beside the agents, so the composition root hands it
// over as an AgentShareDirectory. Nothing outlives the sheet: the next opening loads again.

#include "agents/AgentPageOperations.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"
#include "records/Agent.h"
#include "records/FriendRecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace yorb::agents {

class AgentService;

struct AgentShareDirectory {
  // The friends in list order.
  std::function<QList<contacts::Friend>()> friends;
  // The trimmed display name of a user, empty when unknown.
  std::function<QString(const QString& userId)> displayName;
  // The trimmed avatar address of a user, empty when unknown.
  std::function<QString(const QString& userId)> avatarUrl;
  // Fetches the profiles of the users at once; completes when all have finished.
  std::function<core::Task<void>(QStringList userIds)> fetchProfiles;
};

class AgentShareController : public QObject {
  Q_OBJECT
public:
  AgentShareController(Agent agent, AgentService* agents, AgentShareDirectory directory,
                       QObject* parent = nullptr);

  const Agent& agent() const { return agent_; }

  core::Observable<bool> loading{true};
  core::Observable<bool> busy{false};
  core::Observable<QStringList> shares;

  ShowToast showToast; // the app's toast unless replaced

  // Lists the shares again; a failed list shows as an empty one.
  core::Task<void> loadShares();
  // Nothing while another change runs.
  core::Task<void> revokeShare(QString userId);
  core::Task<void> grantShare(QString userId);

  // The friends the agent is not shared with yet, in friend-list order.
  QList<contacts::Friend> candidates() const;

  // The name of a shared user: the display name, else the id.
  QString shareName(const QString& userId) const;
  QString shareAvatar(const QString& userId) const;
  // A friend's remark name, else nickname, else user id (each trimmed).
  static QString friendName(const contacts::Friend& f);
  // The first character of `name`, "?" for an empty one.
  static QString initialOf(const QString& name);

private:
  core::Task<void> change(QString userId, bool grant);

  Agent agent_;
  QPointer<AgentService> agents_;
  AgentShareDirectory directory_;
  int loadGeneration_ = 0;
};

} // namespace yorb::agents
