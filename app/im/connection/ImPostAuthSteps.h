#pragma once

// What follows every accepted `auth`: the application state is reported, then the named steps run
// in their fixed order. An awaited step finishes before the next one starts; a started one runs on
// while the next starts. A failing step is logged and the sequence goes on. Each step's action
// calls the facade operation of the area that owns it (a no-op until that area is built); tests
// and areas may replace an action by its name.

#include "core/async/Outcome.h"
#include "core/async/Task.h"
#include "im/ImPart.h"

#include <QString>

#include <array>
#include <functional>

namespace yorb::im {

using ImPostAuthAction = std::function<core::Task<core::Outcome<void>>()>;

struct ImPostAuthStepSpec {
  const char* name;
  bool awaited; // false: started, and the next step starts at once
};

inline constexpr std::array<ImPostAuthStepSpec, 13> kPostAuthSteps = {{
    {"ensure_deleted_sessions_loaded", true},
    {"sync_deleted_session_history_resets", true},
    {"ensure_pending_read_states_loaded", true},
    {"queue_deleted_session_read_clears", true},
    {"flush_pending_session_reads", true},
    {"flush_pending_pull_sync", true},
    {"sync_sessions_from_server", false},
    {"trigger_friend_sync", false},
    {"trigger_delegate_list", true},
    {"resend_sending_messages_in_memory", true},
    {"resend_pending_messages_from_db", false},
    {"restore_current_session_realtime_state", true},
    {"refresh_active_session_history_on_reconnect", false},
}};

// A step action over a facade operation that gives no result: it failed when its task did.
core::Task<core::Outcome<void>> asPostAuthResult(core::Task<void> operation);

class ImPostAuthSteps : public ImPart {
public:
  ImPostAuthSteps(ImService& im, ImState& state);

  // Replaces the action of the named step; false (and nothing changes) for another name.
  bool setAction(QStringView name, ImPostAuthAction action);

  // sendAppState, then every step. The run stops early only when the socket it was started for
  // closed or the signed-in user changed meanwhile: the next accepted `auth` runs it again.
  core::Task<void> run();
  // Awaits the action; a failure is logged and swallowed.
  core::Task<void> runStep(QString name, ImPostAuthAction action);
  // Starts the action without waiting for it; a failure is logged the same way.
  void startStep(QString name, ImPostAuthAction action);

private:
  std::array<ImPostAuthAction, kPostAuthSteps.size()> actions_;
};

} // namespace yorb::im
