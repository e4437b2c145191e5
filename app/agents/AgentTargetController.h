#pragma once

// AgentTargetController: what the connection security and scopes pages share. Both act on one
// agent named by their route arguments {"agent_id", "agent_name", "provider_type"}, serve only
// agent-API agents, and learn the provider type from the agent record when the opener did not
// pass it.

#include "agents/AgentPageOperations.h"
#include "agents/AgentService.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace yorb::agents {

// A route argument read as the service's lenient integer (json::parseIntLoose): an integer as it
// is, another number truncated, a text trimmed and parsed, anything else 0.
qint64 parseIntLoose(const QVariant& value);

class AgentTargetController : public QObject {
  Q_OBJECT
public:
  explicit AgentTargetController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : QObject(parent), agents_(agents) {}

  AgentService* agentService() const { return agents_; }

  // --- given by the route binding (or a test) ---
  ShowToast showToast;
  CloseWithResult closeWithResult;

  // --- state ---
  core::Observable<QString> agentId;
  core::Observable<QString> agentName;
  core::Observable<qint64> providerType{0}; // 0 until known

  bool isAgentApi() const { return providerType.value() == kAgentApiAgent; }

  // Reads the arguments (a map, or none for an empty one). Without an agent id it shows the toast
  // of `invalidKey` and closes the page once the page is up.
  void readArguments(const QVariant& arguments, const QString& invalidKey);
  // Only for a known agent of unknown type: its record gives the type, and the name when none
  // was passed. No record leaves both as they are.
  core::Task<void> resolveAgentTarget();

protected:
  void toast(const QString& text, bool isError) const {
    if (showToast) showToast(text, isError);
  }

  QPointer<AgentService> agents_;

private:
  core::Task<void> closeSoon();
};

} // namespace yorb::agents
