/*
 * Builds the form, checks the name in save() and carries the result to the controller. The sheet
 * itself never touches the controller: save() pops the route with the text, and the coroutine
 * openAgentCategoryFormSheet(), suspended on that route, wakes with it. There the target's
 * optional category decides between rename and create. The error label and the field's "error"
 * property form one state, set together in save() and cleared together on the next edit.
 */
#include "agents/ui/AgentCategoryFormSheet.h"

#include "agents/AgentCategoriesController.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kSidePadding = 20;

} // namespace

AgentCategoryFormSheet::AgentCategoryFormSheet(const AgentCategoryFormTarget& target,
                                               core::ModalRoute* route, QWidget* parent)
    : QWidget(parent), route_(route) {
  setObjectName(QStringLiteral("agentCategoryFormSheet"));
  const theme::Theme& t = core::themeOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSidePadding, 0, kSidePadding, t.spacing.l);
  column->setSpacing(0);

  auto* title = new core::ThemedLabel(
      i18n::tr(target.category ? u"ai_agent_category_edit" : u"ai_agent_category_create"),
      [](const theme::Theme& th) { return th.text.titleMedium.withWeight(600); }, this);
  title->setObjectName(QStringLiteral("agentCategoryFormTitle"));
  column->addWidget(title);
  column->addSpacing(t.spacing.l);

  auto* label = new core::ThemedLabel(
      i18n::tr(u"ai_agent_category_name"),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.palette.secondaryText); },
      this);
  column->addWidget(label);
  column->addSpacing(t.spacing.xs);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("agentCategoryNameField"));
  // Renaming starts from the current name, creating from an empty field.
  field_->setText(target.category ? target.category->name : QString());
  field_->setMinimumHeight(44);
  column->addWidget(field_);
  // The route may be null: the form then still builds and checks, and save() simply has nothing to
  // close.
  if (route_) route_->setInitialFocus(field_);

  error_ = new core::ThemedLabel(
      QString(),
      [](const theme::Theme& th) { return th.text.bodySmall.withColor(th.colors.error); }, this);
  error_->setObjectName(QStringLiteral("agentCategoryNameError"));
  error_->setContentsMargins(4, t.spacing.xs, 0, 0);
  error_->hide();
  column->addWidget(error_);
  column->addSpacing(t.spacing.xl);

  save_ = new QPushButton(i18n::tr(u"common_save"), this);
  save_->setObjectName(QStringLiteral("agentCategorySave"));
  save_->setProperty("variant", QStringLiteral("filled"));
  save_->setMinimumHeight(44);
  save_->setCursor(Qt::PointingHandCursor);
  column->addWidget(save_);

  connect(save_, &QPushButton::clicked, this, &AgentCategoryFormSheet::save);
  connect(field_, &QLineEdit::returnPressed, this, &AgentCategoryFormSheet::save);
  // textEdited fires for the user's typing only, not for setText(), so filling the field from code
  // leaves a shown error alone.
  connect(field_, &QLineEdit::textEdited, this, [this] {
    // isHidden() tells whether the label itself was hidden, whatever the state of its window;
    // isVisible() would also be false while a parent is not shown.
    if (error_->isHidden()) return;
    error_->hide();
    field_->setProperty("error", false);
    // Qt does not apply property selectors of a style sheet again when a dynamic property changes;
    // polishing makes the field take its new look.
    field_->style()->polish(field_);
  });
}

void AgentCategoryFormSheet::save() {
  const QString text = field_->text();
  // Trimming serves the check alone: "   " is refused, while " Work " passes and leaves the sheet
  // with its spaces.
  if (text::trimmed(text).isEmpty()) {
    error_->setText(i18n::tr(u"ai_agent_category_name_required"));
    error_->show();
    field_->setProperty("error", true);
    field_->style()->polish(field_);
    field_->setFocus();
    return;
  }
  // The any holds a QString, the very type routeResultAs asks for below; both ends must change
  // together.
  if (route_) route_->pop(std::any(text));
}

core::Task<void> openAgentCategoryFormSheet(const QWidget* context,
                                            AgentCategoriesController* controller,
                                            AgentCategoryFormTarget target) {
  // The sheet can stay open for long, so the controller is held weakly and looked at again after
  // the wait.
  QPointer<AgentCategoriesController> owner = controller;
  core::DialogBuilder builder = [target](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    // Created without a parent; adding it to the layout gives it to body.
    column->addWidget(new AgentCategoryFormSheet(target, route));
    auto* panel = core::buildBottomSheet(route, body);
    panel->setObjectName(QStringLiteral("agentCategoryFormPanel"));
    return panel;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // With no route there is nothing to wait for, and the task ends without a change.
  if (!route) co_return;
  auto closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await std::move(closing);
  const std::optional<QString> text = core::routeResultAs<QString>(result);
  // The sheet has closed; only now does the change start.
  if (!text || !owner) co_return;
  // A rename passes the category's own id and parent; target.parentId counts only for a new
  // category.
  if (target.category) {
    auto renaming =
        owner->submitCategoryRename(target.category->id, target.category->parentId, *text);
    co_await std::move(renaming);
  } else {
    auto creating = owner->submitNewCategory(target.parentId, *text);
    co_await std::move(creating);
  }
}

} // namespace yorb::agents
