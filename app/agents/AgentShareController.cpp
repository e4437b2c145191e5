/*
 * Keeps the list of users one agent is shared with in step with the service. grantShare and
 * revokeShare both run through change, which asks the service, drops the busy flag and then calls
 * loadShares, so the list comes from the service and is not edited locally. The name, avatar and
 * candidate lookups read the directory on demand and cope with callbacks that were not supplied.
 */
#include "agents/AgentShareController.h"

#include "agents/AgentService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::agents {

AgentShareController::AgentShareController(Agent agent, AgentService* agents,
                                           AgentShareDirectory directory, QObject* parent)
    : QObject(parent), agent_(std::move(agent)), agents_(agents), directory_(std::move(directory)) {
  showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
}

core::Task<void> AgentShareController::loadShares() {
  co_await core::bindTo(this);
  // A reload started by an earlier change may finish after a later one: the later one wins.
  const int generation = ++loadGeneration_;
  loading = true;
  QStringList ids;
  if (agents_) {
    auto listing = agents_->listAgentShares(agent_.id);
    ids = co_await std::move(listing);
  }
  // A superseded load leaves the loading flag up on purpose: the newer load still runs and lowers
  // it.
  if (generation != loadGeneration_) co_return;
  // Profiles are fetched before shares is published, so the rows can find their names and avatars
  // when they first appear.
  if (!ids.isEmpty() && directory_.fetchProfiles) {
    auto fetching = directory_.fetchProfiles(ids);
    co_await std::move(fetching);
  }
  if (generation != loadGeneration_) co_return;
  shares = ids;
  loading = false;
}

core::Task<void> AgentShareController::revokeShare(QString userId) {
  return change(std::move(userId), false);
}

core::Task<void> AgentShareController::grantShare(QString userId) {
  return change(std::move(userId), true);
}

core::Task<void> AgentShareController::change(QString userId, bool grant) {
  co_await core::bindTo(this);
  // Checked and raised without a wait in between, so two quick presses cannot both get through.
  if (busy.value() || !agents_) co_return;
  busy = true;
  bool done = false;
  if (grant) {
    auto granting = agents_->shareAgentTo(agent_.id, userId);
    done = co_await std::move(granting);
  } else {
    auto revoking = agents_->revokeAgentShare(agent_.id, userId);
    done = co_await std::move(revoking);
  }
  // Lowered before the reload, so another change may start while the list is still loading; the
  // generation counter settles the overlapping reloads.
  busy = false;
  if (!done) {
    if (showToast)
      showToast(i18n::tr(grant ? u"ai_agent_share_grant_failed" : u"ai_agent_share_revoke_failed"),
                true);
    // A failed change leaves the shown list alone, since nothing is known to have changed.
    co_return;
  }
  co_await loadShares();
}

QList<contacts::Friend> AgentShareController::candidates() const {
  QList<contacts::Friend> out;
  if (!directory_.friends) return out;
  const QStringList shared = shares.value();
  // The friend's id is trimmed for the comparison only; the record is returned as it came.
  for (const contacts::Friend& f : directory_.friends())
    if (!shared.contains(text::trimmed(f.userId))) out.append(f);
  return out;
}

QString AgentShareController::shareName(const QString& userId) const {
  const QString name =
      directory_.displayName ? text::trimmed(directory_.displayName(userId)) : QString();
  return name.isEmpty() ? userId : name;
}

QString AgentShareController::shareAvatar(const QString& userId) const {
  return directory_.avatarUrl ? text::trimmed(directory_.avatarUrl(userId)) : QString();
}

// A blank name counts as missing: remark "  " with nickname "Ann" gives "Ann".
QString AgentShareController::friendName(const contacts::Friend& f) {
  if (const QString remark = text::trimmed(f.remarkName); !remark.isEmpty()) return remark;
  if (const QString nick = text::trimmed(f.nickname); !nick.isEmpty()) return nick;
  return f.userId;
}

QString AgentShareController::initialOf(const QString& name) {
  return name.isEmpty() ? QStringLiteral("?") : name.left(1);
}

} // namespace yorb::agents
