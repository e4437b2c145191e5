#pragma once

// The save part of AgentEditController (create, then update; the avatar upload; the credentials
// and the save button's state) and the danger part (delete and key rotation).

#include "core/async/Task.h"
#include "records/Agent.h"

#include <optional>

namespace yorb::agents {

class AgentEditController;

class AgentEditSave {
public:
  explicit AgentEditSave(AgentEditController& owner) : c_(owner) {}

  core::Task<void> save();
  void applyCredentials(const Agent& agent, const std::optional<Agent>& fallback);
  core::Task<void> pickAgentAvatar();
  core::Task<void> pickAndCropAvatar(bool fromCamera);

private:
  enum class Outcome { stayed, closeSaved };
  // Every step after the checks; the caller clears `busy` after it, whatever happened.
  core::Task<Outcome> runSave();
  // The saved agent with the picked avatar uploaded (or the saved one when nothing was picked);
  // none when the upload failed.
  core::Task<std::optional<Agent>> uploadPickedAvatar(Agent saved);
  // The form's field checks: the messages go to `fieldErrors`; false when one failed.
  bool validateForm();

  AgentEditController& c_;
  std::optional<Agent> created_; // the agent the running save created
};

class AgentEditDanger {
public:
  explicit AgentEditDanger(AgentEditController& owner) : c_(owner) {}

  core::Task<void> confirmDelete();
  core::Task<void> deleteAgent();
  core::Task<void> rotateApiKey();

private:
  AgentEditController& c_;
};

} // namespace yorb::agents
