#pragma once

// The form part of AgentEditController: filling the form from an agent, the introduction's
// mentions (shown by name, saved by id) and the request body of a save.

#include "agents/AgentMentions.h"
#include "core/async/Task.h"
#include "core/http/HttpTypes.h"
#include "records/Agent.h"

namespace yorb::agents {

class AgentEditController;
class TextFieldModel;

class AgentEditForm {
public:
  explicit AgentEditForm(AgentEditController& owner) : c_(owner) {}

  void applyAgent(const Agent& agent);
  IdNameMap idNameMap() const;
  core::Task<void> resolveIntroductionMentions();
  QString introductionForSave();
  void addMentionMapping(const QString& id, const QString& name);
  void insertMention(const IdPickTarget& target);
  http::JsonBody buildSaveBody();

private:
  // A field the user has not edited takes the agent's value.
  static void refill(TextFieldModel& field, const QString& value);

  AgentEditController& c_;
};

// The trimmed text as an integer; 0 when it is no integer.
qint64 parseFieldInteger(const QString& text);

} // namespace yorb::agents
