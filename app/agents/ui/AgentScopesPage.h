#pragma once

// The scopes page ("/agent/scopes") over AgentScopesController: a header with the agent's name
// and id, select-all and clear-all, one ticked or unticked row per scope the service offers (and
// per granted scope it no longer offers, last), and a save bar. Ticking only updates the rows'
// marks; the list is built again when the scopes shown change.

#include <QAbstractButton>
#include <QHash>
#include <QPropertyNotifier>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPushButton;
class QScrollArea;
class QTimer;

namespace yorb::core {
class CircularProgressIndicator;
}

namespace yorb::agents {

class AgentScopesController;

// One scope: a check box, its title and its description; the whole row toggles it.
class ScopeCheckRow : public QAbstractButton {
  Q_OBJECT
public:
  ScopeCheckRow(const QString& title, const QString& description, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString description_;
};

class AgentScopesPage : public QWidget {
  Q_OBJECT
public:
  explicit AgentScopesPage(AgentScopesController& controller, QWidget* parent = nullptr);

  AgentScopesController& controller() const { return controller_; }
  void rebuildNow();
  QPushButton* saveButton() const { return save_; }
  // The row of a shown scope id, null when it has none.
  ScopeCheckRow* scopeRow(const QString& scopeId) const { return rows_.value(scopeId); }

private:
  QWidget* buildBody();
  void syncChecks();
  void syncSaveBar();

  AgentScopesController& controller_;
  QScrollArea* scroll_ = nullptr;
  QWidget* saveBar_ = nullptr;
  QPushButton* save_ = nullptr;
  core::CircularProgressIndicator* saving_ = nullptr;
  QTimer* rebuild_ = nullptr;
  QStringList shownIds_;
  QHash<QString, ScopeCheckRow*> rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
