#pragma once

// AgentScopesController: the scopes page of an agent-API agent ("/agent/scopes"). It shows the
// scopes the service offers and the ones granted, lets the user tick them, select all or clear
// all, and saves the selection, closing the page with true. Which scopes show and in which order
// comes from the service; the known ones get a translated title and description.

#include "agents/AgentTargetController.h"

#include <QStringList>

namespace yorb::agents {

// Entries trimmed, blanks and repeats dropped, the first occurrence kept in its place.
QStringList normalizeScopes(const QStringList& scopes);
// "ai_agent_scope_" and the id with "." as "_" for a known scope id, else empty.
QString scopeTitleKey(const QString& scopeId);
// The translated title and description of a known scope; the id itself for any other.
QString scopeTitle(const QString& scopeId);
QString scopeDescription(const QString& scopeId);

class AgentScopesController : public AgentTargetController {
  Q_OBJECT
public:
  explicit AgentScopesController(AgentService* agents = nullptr, QObject* parent = nullptr)
      : AgentTargetController(agents, parent) {}

  core::ObservableList<QString> availableScopes; // normalised
  core::ObservableList<QString> selectedScopes;  // normalised
  core::Observable<bool> loading{false};
  core::Observable<bool> saving{false};

  // The offered scopes, then the selected ones the service no longer offers, in selection order.
  QStringList displayedScopes() const;

  // --- operations ---
  void onInit(const QVariant& arguments);
  core::Task<void> initialize(QVariant arguments);
  core::Task<void> loadScopes();
  void toggleScope(const QString& scopeId, bool ticked);
  // Only what is offered: a granted scope the service no longer offers is dropped.
  void selectAll();
  void clearAll();
  // One save at a time; a successful one closes the page with true.
  core::Task<void> save();

private:
  void apply(const AgentScopes& scopes);
};

} // namespace yorb::agents
