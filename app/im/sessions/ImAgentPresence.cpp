#include "im/sessions/ImAgentPresence.h"

#include "im/ImService.h"
#include "im/ImState.h"
#include "im/connection/ImScheduler.h"

#include <functional>
#include <memory>

namespace yorb::im {

namespace {

// The lease end on the chat service's clock, so a test's clock ends leases too.
class SchedulerLeaseClock final : public AgentLeaseClock {
public:
  explicit SchedulerLeaseClock(std::shared_ptr<ImScheduler> scheduler)
      : scheduler_(std::move(scheduler)), timer_(*scheduler_) {}

  qint64 nowMs() const override { return scheduler_->nowMs(); }
  void arm(qint64 delayMs, std::function<void()> fire) override {
    // One more millisecond: the clock read at the tick may still round to before the end.
    timer_.startOnce(delayMs + 1, std::move(fire));
  }
  void cancel() override { timer_.cancel(); }

private:
  std::shared_ptr<ImScheduler> scheduler_;
  ImTimer timer_;
};

} // namespace

ImAgentPresence::ImAgentPresence(ImService& im, ImState& state)
    : ImPart(im, state), store_(std::make_unique<SchedulerLeaseClock>(state.scheduler)) {}

void ImAgentPresence::onRuntimeStateReset() {
  store_.reset();
}

// ---- Facade ------------------------------------------------------------------------------------

void ImService::applyAgentStateSync(const json::Json& payload) {
  part<ImAgentPresence>()->store().applyAgentStateSync(payload);
}

AgentPresenceStore& ImService::agentPresence() {
  return part<ImAgentPresence>()->store();
}

const AgentPresenceStore& ImService::agentPresence() const {
  return part<ImAgentPresence>()->store();
}

bool ImService::isAgentOnline(const QString& agentId) const {
  return agentPresence().isAgentOnline(agentId, isConnected() && isAuthenticated());
}

} // namespace yorb::im
