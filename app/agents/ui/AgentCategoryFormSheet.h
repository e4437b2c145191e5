#pragma once

// The bottom sheet with one name field that creates a category under a parent or renames one.
// Saving checks the name (not blank after trimming), closes the sheet and only then hands the
// text to the category controller; a failed check shows its message under the field and keeps
// the sheet open.

#include "agents/AgentCategory.h"
#include "core/async/Task.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace yorb::core {
class ModalRoute;
}

namespace yorb::agents {

class AgentCategoriesController;

// What the sheet is opened for: editing `category`, or creating under `parentId`.
struct AgentCategoryFormTarget {
  std::optional<AgentCategory> category;
  QString parentId = QLatin1String(kTopLevelCategory);

  static AgentCategoryFormTarget create(QString parentId) {
    AgentCategoryFormTarget t;
    t.parentId = parentId.isEmpty() ? QLatin1String(kTopLevelCategory) : std::move(parentId);
    return t;
  }
  static AgentCategoryFormTarget edit(AgentCategory category) {
    AgentCategoryFormTarget t;
    t.parentId = category.parentId;
    t.category = std::move(category);
    return t;
  }
};

class AgentCategoryFormSheet : public QWidget {
  Q_OBJECT
public:
  // Closes `route` with the entered text when saved.
  AgentCategoryFormSheet(const AgentCategoryFormTarget& target, core::ModalRoute* route,
                         QWidget* parent = nullptr);

  QLineEdit* nameField() const { return field_; }
  QLabel* errorLabel() const { return error_; }
  QPushButton* saveButton() const { return save_; }

  // Runs the check; closes the route with the text when it passes.
  void save();

private:
  core::ModalRoute* route_;
  QLineEdit* field_;
  QLabel* error_;
  QPushButton* save_;
};

// Opens the sheet over `context`'s window; after it closed with a text, creates or renames
// through `controller`. Completes when that is done (at once when the sheet was dismissed).
core::Task<void> openAgentCategoryFormSheet(const QWidget* context,
                                            AgentCategoriesController* controller,
                                            AgentCategoryFormTarget target);

} // namespace yorb::agents
