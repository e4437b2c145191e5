#pragma once

// The category management page ("/agent/categories"): the category tree as an indented list,
// each row with a menu to add a child, rename or delete; the app bar's add button and the empty
// state's button create a top-level category. The body follows the category service's list and
// the controller's busy flag. F5 (the desktop's pull to refresh) reloads the list.

#include "agents/AgentCategory.h"
#include "core/async/Task.h"

#include <QPointer>
#include <QPropertyNotifier>
#include <QWidget>

#include <vector>

class QStackedWidget;
class QVBoxLayout;

namespace yorb::core {
class ServiceRegistry;
class IconButton;
} // namespace yorb::core

namespace yorb::agents {

class AgentCategoriesController;

class AgentCategoriesPage : public QWidget {
  Q_OBJECT
public:
  // Uses the registered AgentCategoriesController; without one it registers its own, which it
  // removes again when it goes.
  explicit AgentCategoriesPage(core::ServiceRegistry& registry, QWidget* parent = nullptr);
  ~AgentCategoriesPage() override;

  AgentCategoriesController* controller() const;
  core::IconButton* addButton() const { return add_; }
  // 0 the progress indicator, 1 the list, 2 the empty state.
  int shownState() const;
  QWidget* listContent() const { return content_; }
  // The menu of the row of that category id; null when it has no row.
  QWidget* rowMenuButton(const QString& categoryId) const;

  // Opens the row menu of the node (over this page's window); completes once the chosen entry
  // has started.
  core::Task<void> openRowMenu(AgentCategoryNode node);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuild();
  void openCreateSheet(const QString& parentId);

  core::ServiceRegistry& registry_;
  QPointer<AgentCategoriesController> controller_;
  bool ownsController_ = false;
  core::IconButton* add_;
  QStackedWidget* body_;
  QWidget* content_;
  QVBoxLayout* rows_;
  std::vector<QPropertyNotifier> notifiers_;
};

} // namespace yorb::agents
