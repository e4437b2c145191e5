#pragma once

// AgentCategoriesController: category management over AgentCategoryService: the tree built from
// the service's flat list (derived anew on every read, no copy kept), the reload, and create,
// rename and delete with their toasts. The management page uses the registered instance when
// there is one and otherwise registers its own for as long as it lives.

#include "agents/AgentCategory.h"
#include "agents/AgentPageOperations.h"
#include "core/async/Task.h"
#include "core/state/Observable.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace yorb::core {
class ServiceRegistry;
}

namespace yorb::agents {

class AgentCategoryService;

// The tree depth first: a node, then the rows of its children in order.
QList<AgentCategoryNode> flattenAgentCategoryTree(const QList<AgentCategoryNode>& tree);

class AgentCategoriesController : public QObject {
  Q_OBJECT
public:
  // Asks to confirm a deletion: title, message, confirm text; true when confirmed. The page
  // installs its dialog; without one nothing is deleted.
  using ConfirmDelete =
      std::function<core::Task<bool>(QString title, QString message, QString confirmText)>;

  // The category service is looked up in `registry` now.
  explicit AgentCategoriesController(core::ServiceRegistry& registry, QObject* parent = nullptr);

  ShowToast showToast; // requestToast unless replaced
  ConfirmDelete confirmDelete;

  // Set while a reload, create, rename or delete of this controller runs.
  core::Observable<bool> busy{false};
  AgentCategoryService* categoryService() const;

  // The registry's start hook: the first load unless a list is there already.
  void onInit();
  core::Task<void> reloadCategories();

  QList<AgentCategoryNode> categoryTree() const;
  QList<AgentCategoryNode> categoryRows() const;

  // A blank name sends nothing; the name is sent trimmed.
  core::Task<void> submitNewCategory(QString parentId, QString enteredText);
  // Keeps the parent; sends no sort order.
  core::Task<void> submitCategoryRename(QString categoryId, QString parentId, QString enteredText);
  core::Task<void> removeCategory(QString categoryId);
  core::Task<void> confirmRemoveCategory(AgentCategoryNode node);

private:
  // Counts the operations in flight, so overlapping ones keep `busy` until the last ends.
  void beginBusy();
  void endBusy();
  void toast(const QString& text, bool isError);

  QPointer<AgentCategoryService> categories_;
  int running_ = 0;
};

} // namespace yorb::agents
