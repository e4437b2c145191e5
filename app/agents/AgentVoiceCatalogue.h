#pragma once

// The voice model catalogue part of AgentEditController: loading it, and keeping the chosen entry
// in step with the form's voice provider and model.

#include "core/async/Task.h"

#include <QString>

namespace yorb::agents {

class AgentEditController;

class AgentVoiceCatalogue {
public:
  explicit AgentVoiceCatalogue(AgentEditController& owner) : c_(owner) {}

  core::Task<void> loadVoiceModels();
  void syncVoiceModelSelection();
  void selectVoiceModel(const QString& id);

private:
  AgentEditController& c_;
};

class AgentInstallTypes {
public:
  explicit AgentInstallTypes(AgentEditController& owner) : c_(owner) {}

  core::Task<void> loadInstallGuides();
  void applyDefaultInstallType(const QString& defaultType);
  void setPreferredInstallType(const QString& type);
  void selectInstallType(const QString& type);
  bool isKnownInstallType(const QString& type) const;

private:
  AgentEditController& c_;
};

} // namespace yorb::agents
