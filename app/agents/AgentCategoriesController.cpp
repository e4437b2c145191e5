#include "agents/AgentCategoriesController.h"

#include "agents/AgentCategoryService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/toast/ToastSink.h"

namespace yorb::agents {

namespace {

void appendRows(const QList<AgentCategoryNode>& nodes, QList<AgentCategoryNode>& out) {
  for (const AgentCategoryNode& node : nodes) {
    out.append(node);
    appendRows(node.children, out);
  }
}

} // namespace

QList<AgentCategoryNode> flattenAgentCategoryTree(const QList<AgentCategoryNode>& tree) {
  QList<AgentCategoryNode> out;
  appendRows(tree, out);
  return out;
}

AgentCategoriesController::AgentCategoriesController(core::ServiceRegistry& registry,
                                                     QObject* parent)
    : QObject(parent), categories_(registry.find<AgentCategoryService>()) {
  showToast = [](QString text, bool isError) { core::requestToast(text, isError); };
}

AgentCategoryService* AgentCategoriesController::categoryService() const {
  return categories_;
}

void AgentCategoriesController::onInit() {
  if (categories_ && !categories_->loaded.value()) reloadCategories();
}

void AgentCategoriesController::beginBusy() {
  ++running_;
  busy = true;
}

void AgentCategoriesController::endBusy() {
  running_ = qMax(0, running_ - 1);
  if (running_ == 0) busy = false;
}

void AgentCategoriesController::toast(const QString& text, bool isError) {
  if (showToast) showToast(text, isError);
}

core::Task<void> AgentCategoriesController::reloadCategories() {
  co_await core::bindTo(this);
  if (!categories_) co_return;
  beginBusy();
  auto restoring = categories_->restoreCachedCategories();
  co_await std::move(restoring);
  if (categories_) {
    auto refreshing = categories_->refreshCategories();
    co_await std::move(refreshing);
  }
  endBusy();
}

QList<AgentCategoryNode> AgentCategoriesController::categoryTree() const {
  if (!categories_) return {};
  return buildAgentCategoryTree(categories_->categories.value());
}

QList<AgentCategoryNode> AgentCategoriesController::categoryRows() const {
  return flattenAgentCategoryTree(categoryTree());
}

core::Task<void> AgentCategoriesController::submitNewCategory(QString parentId,
                                                              QString enteredText) {
  co_await core::bindTo(this);
  const QString name = text::trimmed(enteredText);
  if (name.isEmpty() || !categories_) co_return;
  beginBusy();
  auto creating = categories_->createCategory(name, parentId);
  const std::optional<AgentCategory> created = co_await std::move(creating);
  endBusy();
  if (created) {
    toast(i18n::tr(u"ai_agent_category_create_success"), false);
    co_return;
  }
  const QString error = categories_ ? categories_->errorText() : QString();
  toast(error.isEmpty() ? i18n::tr(u"ai_agent_category_create_failed") : error, true);
}

core::Task<void> AgentCategoriesController::submitCategoryRename(QString categoryId,
                                                                 QString parentId,
                                                                 QString enteredText) {
  co_await core::bindTo(this);
  const QString name = text::trimmed(enteredText);
  if (name.isEmpty() || !categories_) co_return;
  beginBusy();
  auto updating = categories_->updateCategory(categoryId, name, parentId);
  const std::optional<AgentCategory> updated = co_await std::move(updating);
  endBusy();
  if (updated) {
    toast(i18n::tr(u"ai_agent_category_update_success"), false);
    co_return;
  }
  const QString error = categories_ ? categories_->errorText() : QString();
  toast(error.isEmpty() ? i18n::tr(u"ai_agent_category_update_failed") : error, true);
}

core::Task<void> AgentCategoriesController::removeCategory(QString categoryId) {
  co_await core::bindTo(this);
  if (!categories_) co_return;
  beginBusy();
  auto deleting = categories_->deleteCategory(categoryId);
  const bool deleted = co_await std::move(deleting);
  endBusy();
  if (deleted) {
    toast(i18n::tr(u"ai_agent_category_delete_success"), false);
    co_return;
  }
  const QString error = categories_ ? categories_->errorText() : QString();
  toast(error.isEmpty() ? i18n::tr(u"ai_agent_category_delete_failed") : error, true);
}

core::Task<void> AgentCategoriesController::confirmRemoveCategory(AgentCategoryNode node) {
  co_await core::bindTo(this);
  if (!confirmDelete) co_return;
  auto asking = confirmDelete(
      i18n::tr(u"ai_agent_category_delete"),
      i18n::tr(u"ai_agent_category_delete_confirm", {{QStringLiteral("name"), node.category.name}}),
      i18n::tr(u"common_delete"));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed) co_return;
  auto removing = removeCategory(node.category.id);
  co_await std::move(removing);
}

} // namespace yorb::agents
