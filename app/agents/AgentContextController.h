#pragma once

// AgentContextController: the full-page editor of an agent's context file ("/agent/context").
// The text is loaded once from the agent record and saved exactly as it stands: no trimming, no
// limit. Saving is possible only after the text has loaded, so a failed load can never replace
// the stored file with an empty one; a failed load offers a retry instead.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "agents/TextFieldModel.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

namespace yorb::agents {

class AgentContextController : public QObject {
  Q_OBJECT
public:
  explicit AgentContextController(AgentService* agents = nullptr, QObject* parent = nullptr);

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  CloseWithResult closeWithResult;

  // --- state ---
  QString agentId; // as the route passed it
  TextFieldModel editor;
  core::Observable<bool> loading{false};
  core::Observable<bool> saving{false};
  core::Observable<bool> loaded{false};     // the text came from the service
  core::Observable<bool> loadFailed{false}; // no agent id, or the agent could not be read

  bool canSave() const { return loaded.value() && !saving.value(); }

  // --- operations ---
  void onInit(const QVariant& arguments);
  // Without an agent id nothing is sent and the load counts as failed.
  core::Task<void> loadContext();
  // Nothing until the text has loaded, or while a save runs. Success shows common_save_success
  // and closes the page; failure shows common_error and keeps the text.
  core::Task<void> save();

private:
  QPointer<AgentService> agents_;
};

} // namespace yorb::agents
