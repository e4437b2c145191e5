/*
 * Shows the category tree as a flat list of indented rows and turns taps into calls on the
 * controller or the category form. rebuild() draws the rows afresh from the controller's
 * categoryRows(); changes of its busy flag or of the service's categories reach it through a
 * zero-interval timer. A row's menu closes first and yields a string, on which openRowMenu() then
 * acts. The controller is taken from the registry or put there by the page, and that decides
 * whether the page removes it at the end.
 */
#include "agents/ui/AgentCategoriesPage.h"

#include "agents/AgentCategoriesController.h"
#include "agents/AgentCategoryService.h"
#include "agents/ui/AgentCategoryFormSheet.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kRowHeight = 52;
// CategoryRow's left margin and the divider's indent in rebuild() both use this step; a change to
// one formula must be made in the other to keep line and name aligned.
constexpr int kIndentPerLevel = 24;
constexpr int kRowStart = 16;
constexpr int kRowIcon = 22;
constexpr int kMenuRowHeight = 52;

// The thin line under a row, from where its name starts.
class RowDivider : public QWidget {
public:
  explicit RowDivider(int indent) : indent_(indent) { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(indent_, 0, width() - indent_, 1),
               theme::withOpacity(core::themeOf(this).colors.outline, 0.2));
  }

private:
  int indent_;
};

// One category of the tree: indented by its depth, its icon, its name and its menu button.
class CategoryRow : public QWidget {
public:
  CategoryRow(const AgentCategoryNode& node, QWidget* parent = nullptr) : QWidget(parent) {
    // The row and its menu button carry the category's id in their object names; rowMenuButton()
    // finds the button by it.
    setObjectName(QStringLiteral("categoryRow_") + node.category.id);
    setFixedHeight(kRowHeight);
    const bool nested = node.depth > 0;
    auto* row = new QHBoxLayout(this);
    // A category at depth 2 starts at 16 + 2 * 24 = 64 px.
    row->setContentsMargins(kRowStart + kIndentPerLevel * node.depth, 0, 4, 0);
    row->setSpacing(12);
    auto* icon = new core::IconView(
        nested ? theme::AppIcon::subdirectoryArrowRight : theme::AppIcon::folder, kRowIcon, this);
    icon->setColor(nested ? core::themeOf(this).palette.secondaryText
                          : core::themeOf(this).colors.primary);
    row->addWidget(icon);
    auto* name = new core::ElidedLabel(
        node.category.name,
        [nested](const theme::Theme& t) {
          return nested ? t.text.bodyLarge : t.text.bodyLarge.withWeight(600);
        },
        this);
    name->setObjectName(QStringLiteral("categoryName"));
    // The name takes the spare width, which keeps the menu buttons at the right edge whatever the
    // depth.
    row->addWidget(name, 1);
    menu_ = new core::IconButton(theme::AppIcon::moreVertical, i18n::tr(u"common_more"), this);
    menu_->setObjectName(QStringLiteral("categoryMenu_") + node.category.id);
    row->addWidget(menu_);
  }
  core::IconButton* menuButton() const { return menu_; }

private:
  core::IconButton* menu_;
};

// One entry of a row's menu: its icon and label, in the given colour.
class MenuRow : public QAbstractButton {
public:
  // An invalid colour stands for the theme's normal colours, which paintEvent() looks up; a valid
  // one tints both icon and label.
  MenuRow(theme::AppIcon icon, const QString& label, QColor color, QWidget* parent = nullptr)
      : QAbstractButton(parent), icon_(icon), color_(std::move(color)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kMenuRowHeight);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const theme::Theme& t = core::themeOf(this);
    if (isDown() || underMouse())
      p.fillRect(rect(), theme::withOpacity(t.colors.onSurface, isDown() ? 0.12 : 0.06));
    const QColor ink = color_.isValid() ? color_ : t.colors.onSurfaceVariant;
    const QRectF icon(20, (height() - kRowIcon) / 2.0, kRowIcon, kRowIcon);
    core::paintIcon(p, icon, icon_, kRowIcon, ink);
    theme::TextStyle style = t.text.bodyLarge;
    if (color_.isValid()) style = style.withColor(color_);
    p.setFont(t.font(style));
    p.setPen(style.color);
    // The icon ends at 42, so the label starts at 58 and stops 20 px short of the right edge, the
    // same margin as on the left. A row 360 wide gives the label 282 px.
    const QRectF label(icon.right() + 16, 0, width() - icon.right() - 36, height());
    // QPainter does not elide by itself, so the text is shortened to the label's width before it
    // is drawn.
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
  }

private:
  theme::AppIcon icon_;
  QColor color_;
};

// The row menu as a bottom sheet; completes with the chosen value ("add_child", "edit",
// "delete"), none when dismissed.
core::Task<std::optional<QString>> chooseRowAction(const QWidget* context) {
  core::DialogBuilder builder = [](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));
    const QColor error = core::themeOf(route).colors.error;
    struct Entry {
      const char* value;
      theme::AppIcon icon;
      QString label;
      QColor color;
    };
    const Entry entries[] = {
        {"add_child", theme::AppIcon::createNewFolder, i18n::tr(u"ai_agent_category_add_child"),
         QColor()},
        {"edit", theme::AppIcon::edit, i18n::tr(u"ai_agent_category_rename"), QColor()},
        {"delete", theme::AppIcon::deleteForever, i18n::tr(u"ai_agent_category_delete"), error},
    };
    for (const Entry& e : entries) {
      auto* row = new MenuRow(e.icon, e.label, e.color, body);
      // A QString of its own for the click handler: entries is local to the builder and gone by
      // then, and the route has to be popped with the QString that showRootSheet() is asked for.
      const QString value = QString::fromLatin1(e.value);
      row->setObjectName(QStringLiteral("categoryMenu_") + value);
      QObject::connect(row, &QAbstractButton::clicked, route,
                       [route, value] { route->pop(std::any(value)); });
      column->addWidget(row);
    }
    auto* panel = core::buildBottomSheet(route, body);
    panel->setObjectName(QStringLiteral("categoryMenuSheet"));
    return panel;
  };
  auto choosing = core::showRootSheet<QString>(context, builder);
  co_return co_await std::move(choosing);
}

// The page is held by a QPointer, since the controller may ask after it has been deleted; the
// dialog then gets a null context.
core::Task<bool> confirmDeletion(QPointer<QWidget> context, QString title, QString message,
                                 QString confirmText) {
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = confirmText;
  auto asking = core::showConfirmDialog(context.data(), message, title, options);
  co_return co_await std::move(asking);
}

} // namespace

AgentCategoriesPage::AgentCategoriesPage(core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry) {
  setObjectName(QStringLiteral("agentCategoriesPage"));
  // Lets the page take keyboard focus by click or Tab, so that key presses such as F5 reach
  // keyPressEvent().
  setFocusPolicy(Qt::StrongFocus);
  // A controller already registered is shared and left in place at the end; one made here is
  // marked as owned, and the destructor removes it.
  controller_ = registry.find<AgentCategoriesController>();
  if (!controller_) {
    controller_ = registry.put<AgentCategoriesController>(new AgentCategoriesController(registry));
    ownsController_ = true;
  }
  QPointer<QWidget> self = this;
  // Set on a shared controller as well. Such a controller can outlive the page, so the callback
  // captures a QPointer and not a bare this.
  controller_->confirmDelete = [self](QString title, QString message, QString confirmText) {
    return confirmDeletion(self, std::move(title), std::move(message), std::move(confirmText));
  };

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"ai_agent_category_manage"), true, this);
  add_ =
      new core::IconButton(theme::AppIcon::add, i18n::tr(u"ai_agent_category_add_top_level"), bar);
  add_->setObjectName(QStringLiteral("agentCategoryAdd"));
  // The add button takes the place that balances the back arrow.
  if (auto* row = qobject_cast<QHBoxLayout*>(bar->layout()))
    if (QLayoutItem* balance = row->itemAt(2); balance && balance->widget()) {
      QWidget* old = balance->widget();
      // replaceWidget() returns the old widget's layout item, which now belongs to the caller,
      // hence the delete. The old widget itself remains a child of the bar and would still be
      // painted there if it were not hidden.
      delete row->replaceWidget(old, add_);
      old->hide();
    }
  connect(add_, &QAbstractButton::clicked, this,
          [this] { openCreateSheet(QLatin1String(kTopLevelCategory)); });
  column->addWidget(bar);

  // The order in which pages are added matters: 0 is the spinner, 1 the list, 2 the empty notice.
  // rebuild() selects them by these numbers and shownState() returns them.
  body_ = new QStackedWidget(this);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new core::CircularProgressIndicator(32, 2.5), 0, Qt::AlignCenter);
  body_->addWidget(loading);

  auto* scroll = core::makeVerticalScrollArea();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("agentCategoryList"));
  rows_ = new QVBoxLayout(content_);
  rows_->setContentsMargins(0, 8, 0, 8);
  rows_->setSpacing(0);
  scroll->setWidget(content_);
  body_->addWidget(scroll);

  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("agentCategoryEmpty"));
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->setSpacing(16);
  emptyLayout->addStretch(1);
  auto* emptyIcon = new core::IconView(theme::AppIcon::category, 72, empty);
  emptyIcon->setColor(theme::withOpacity(core::themeOf(this).palette.secondaryText, 0.6));
  emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
  auto* emptyText = new core::ThemedLabel(
      i18n::tr(u"ai_agent_category_empty"),
      [](const theme::Theme& t) { return t.text.bodyLarge.withColor(t.palette.secondaryText); },
      empty);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyText->setWordWrap(true);
  emptyLayout->addWidget(emptyText);
  auto* create = new QPushButton(i18n::tr(u"ai_agent_category_create"), empty);
  create->setObjectName(QStringLiteral("agentCategoryEmptyCreate"));
  create->setProperty("variant", QStringLiteral("filled"));
  create->setIcon(core::glyphIcon(theme::AppIcon::add, 20, core::themeOf(this).colors.onPrimary));
  create->setMinimumHeight(40);
  create->setCursor(Qt::PointingHandCursor);
  connect(create, &QPushButton::clicked, this,
          [this] { openCreateSheet(QLatin1String(kTopLevelCategory)); });
  emptyLayout->addWidget(create, 0, Qt::AlignHCenter);
  emptyLayout->addStretch(2);
  body_->addWidget(empty);
  column->addWidget(body_, 1);

  // One rebuild per turn of the loop, whatever changed.
  auto* later = new QTimer(this);
  later->setSingleShot(true);
  later->setInterval(0);
  connect(later, &QTimer::timeout, this, &AgentCategoriesPage::rebuild);
  // Starting a timer that is already running only restarts it, so busy and categories changing
  // together lead to a single timeout. The rows are also replaced outside the notifier's own call.
  const auto schedule = [later] { later->start(); };
  notifiers_.push_back(controller_->busy.addNotifier(schedule));
  // Without a category service only the busy flag triggers a rebuild.
  if (AgentCategoryService* service = controller_->categoryService())
    notifiers_.push_back(service->categories.addNotifier(schedule));
  // The first drawing is done directly, so the page has a state to show before anything changes.
  rebuild();
}

AgentCategoriesPage::~AgentCategoriesPage() {
  // Cleared before the controller may be removed below, so that the entry for its busy flag does
  // not outlast the flag.
  notifiers_.clear();
  // Only the controller this page registered goes with it, and only while it is still the
  // registered one.
  if (ownsController_ && controller_ && registry_.isCreated<AgentCategoriesController>() &&
      registry_.find<AgentCategoriesController>() == controller_.data())
    registry_.remove<AgentCategoriesController>();
}

AgentCategoriesController* AgentCategoriesPage::controller() const {
  return controller_;
}

int AgentCategoriesPage::shownState() const {
  return body_->currentIndex();
}

// Searches only below the list, so the entries of the menu sheet, whose names share this prefix,
// are not considered. Null when no row has this id.
QWidget* AgentCategoriesPage::rowMenuButton(const QString& categoryId) const {
  return content_->findChild<QWidget*>(QStringLiteral("categoryMenu_") + categoryId);
}

void AgentCategoriesPage::rebuild() {
  // The registry may have dropped the controller while a timeout was pending; the rows shown then
  // stay as they are.
  if (!controller_) return;
  const QList<AgentCategoryNode> rows = controller_->categoryRows();
  if (rows.isEmpty()) {
    // The spinner appears only while there is nothing to list. During a reload with rows present,
    // the list stays visible.
    body_->setCurrentIndex(controller_->busy.value() ? 0 : 2);
  } else {
    body_->setCurrentIndex(1);
  }
  // takeAt() passes the layout item to the caller but not its widget, so the two are released
  // separately. The closing stretch is an item without a widget, hence the check.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so a row is not destroyed inside one of its own
      // signals. Hiding it at once keeps it from showing among the new rows until then.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (int i = 0; i < rows.size(); ++i) {
    const AgentCategoryNode& node = rows[i];
    // The line above row i takes that row's indent: at depth 1 it starts at 16 + 24 + 22 + 12 = 74
    // px, where the name begins. The 12 is the spacing set in CategoryRow.
    if (i > 0)
      rows_->addWidget(new RowDivider(kRowStart + kIndentPerLevel * node.depth + kRowIcon + 12));
    auto* row = new CategoryRow(node, content_);
    // node refers into the local list, which ends with this call; the click comes later and needs
    // its own copy.
    const AgentCategoryNode copy = node;
    connect(row->menuButton(), &QAbstractButton::clicked, this, [this, copy] {
      auto menu = openRowMenu(copy);
      Q_UNUSED(menu);
    });
    rows_->addWidget(row);
  }
  // Takes up the height left over, so a few rows stay at the top instead of spreading out.
  rows_->addStretch(1);
}

void AgentCategoriesPage::openCreateSheet(const QString& parentId) {
  auto opening = openAgentCategoryFormSheet(this, controller_.data(),
                                            AgentCategoryFormTarget::create(parentId));
  Q_UNUSED(opening);
}

// The node is taken by value because the coroutine is still using it after the click handler has
// returned.
core::Task<void> AgentCategoriesPage::openRowMenu(AgentCategoryNode node) {
  // Comes before the first wait, since the page may be closed while the menu is open and the code
  // after it uses the page's members.
  co_await core::bindTo(this);
  auto choosing = chooseRowAction(this);
  const std::optional<QString> chosen = co_await std::move(choosing);
  // The sheet has closed; only now does the chosen entry act.
  if (!chosen || !controller_) co_return;
  if (*chosen == u"add_child") {
    openCreateSheet(node.category.id);
  } else if (*chosen == u"edit") {
    auto editing = openAgentCategoryFormSheet(this, controller_.data(),
                                              AgentCategoryFormTarget::edit(node.category));
    Q_UNUSED(editing);
  } else if (*chosen == u"delete") {
    // The page removes nothing itself: the controller gets the whole node, and a successful change
    // comes back through the notifiers.
    auto removing = controller_->confirmRemoveCategory(node);
    Q_UNUSED(removing);
  }
}

void AgentCategoriesPage::keyPressEvent(QKeyEvent* event) {
  // F5 is taken only while there is a controller; other keys go to the base class, which leaves
  // them to the parent widgets.
  if (event->key() == Qt::Key_F5 && controller_) {
    auto reloading = controller_->reloadCategories();
    Q_UNUSED(reloading);
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

} // namespace yorb::agents
