/*
 * Shows the controller's skills as rows and runs the open and delete actions started from them.
 * The page never edits its rows in place: changes of the controller's list or loading mark
 * schedule a rebuild, which replaces the whole list widget and lets the sheet fit its new height.
 * Opening a row may fetch the content before the editor appears, and deleting asks for
 * confirmation first. Both are coroutines that check the controller again after waiting.
 * openLibrarySheet starts a reload and then puts the page in a modal route.
 */
#include "connector/ui/SkillLibraryPage.h"

#include "connector/ui/SkillEditorSheet.h"
#include "connector/ui/SkillSheetParts.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/toast/SnackbarSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::AppIcon;

constexpr int kSide = 16;
constexpr int kLibraryMaxWidth = 640;

// The line is a filled background, so it needs auto-fill turned on. Its colour is taken from the
// theme when it is made.
QWidget* separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window,
                   theme::withOpacity(core::themeOf(parent).palette.secondaryText, 0.15));
  line->setPalette(palette);
  return line;
}

} // namespace

void showSkillLibraryFailure() {
  core::requestSnackbar(QString(), i18n::tr(u"skill_library_op_failed"), true);
}

// Delegates to the private constructor so that the body and the scroll area exist before the base
// class receives them, and the same two widgets can then be filled in.
SkillLibraryPage::SkillLibraryPage(SkillLibraryController& controller, QWidget* parent)
    : SkillLibraryPage(new QWidget, skillSheetScroll(), controller, parent) {}

SkillLibraryPage::SkillLibraryPage(QWidget* body, QScrollArea* scroll,
                                   SkillLibraryController& controller, QWidget* parent)
    : core::BottomSheetPanel(body, scroll, parent), controller_(&controller), scroll_(scroll) {
  setObjectName(QStringLiteral("skillLibraryPage"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(core::buildSheetDragHandle(this));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kSide, 0, kSide - 8, 0);
  auto* title = new core::ThemedLabel(
      i18n::tr(u"skill_library_title"),
      [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, body);
  title->setObjectName(QStringLiteral("skillLibraryTitle"));
  header->addWidget(title, 1);
  new_ = new QPushButton(i18n::tr(u"skill_library_new"), body);
  new_->setObjectName(QStringLiteral("skillLibraryNew"));
  new_->setProperty("variant", QStringLiteral("text"));
  new_->setIcon(core::glyphIcon(AppIcon::add, 18, core::themeOf(this).colors.primary));
  connect(new_, &QPushButton::clicked, this, [this] {
    auto opening = openEditor(std::nullopt);
    Q_UNUSED(opening);
  });
  header->addWidget(new_);
  column->addLayout(header);

  auto* subtitle = new core::ThemedLabel(
      i18n::tr(u"skill_library_subtitle"),
      [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
      body);
  subtitle->setContentsMargins(kSide, 0, kSide, 8);
  column->addWidget(subtitle);
  column->addWidget(scroll_, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(this, body, kSkillLibraryHeightFraction));

  // The notifiers are members because a QPropertyNotifier stops notifying once it is destroyed.
  // Registering one does not call it, so the first list is built directly below.
  skillsNotifier_ = controller.skills.addNotifier([this] { scheduleRebuild(); });
  loadingNotifier_ = controller.loading.addNotifier([this] { scheduleRebuild(); });
  rebuild();
}

// The size is remembered mainly as a mark that the page has been fitted; rebuild() tests whether
// it is there and does not use its value.
void SkillLibraryPage::fitWindow(QSize window) {
  window_ = window;
  core::BottomSheetPanel::fitWindow(window);
}

// Merges changes that arrive together: if the skills and the loading mark both change before the
// event loop runs again, one rebuild covers both. The timer's context is the page, so it does not
// fire after the page is destroyed.
void SkillLibraryPage::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the rebuild, so a change made during it can schedule the next one.
    rebuildPending_ = false;
    rebuild();
  });
}

void SkillLibraryPage::rebuild() {
  if (!controller_) return;
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("skillLibraryList"));
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<SkillRecord> skills = controller_->skills.value();
  // The spinner needs an empty list as well as the loading mark, so a reload with skills already
  // listed keeps their rows on screen.
  if (skills.isEmpty() && controller_->loading.value()) {
    auto* spinner = new core::CircularProgressIndicator(28, 3, list);
    spinner->setObjectName(QStringLiteral("skillLibraryLoading"));
    column->addSpacing(32);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(32);
  } else if (skills.isEmpty()) {
    auto* empty = new core::ThemedLabel(
        i18n::tr(u"skill_library_empty"),
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        list);
    empty->setObjectName(QStringLiteral("skillLibraryEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(kSide, 32, kSide, 32);
    column->addWidget(empty);
  }
  for (qsizetype i = 0; i < skills.size(); ++i) {
    const SkillRecord& skill = skills.at(i);
    // The line goes above every row but the first: three skills get two separators.
    if (i > 0) column->addWidget(separator(list));
    auto* row = new SkillListRow(
        skill.name,
        i18n::tr(u"skill_library_version", {{QStringLiteral("n"), QString::number(skill.version)}}),
        1, list);
    row->setObjectName(QStringLiteral("skillLibraryRow_") + skill.id);
    // The handler holds its own copy of the record, because the list it was read from is a local
    // of this method.
    connect(row, &QAbstractButton::clicked, this, [this, skill] {
      auto opening = openEditor(skill);
      Q_UNUSED(opening);
    });
    if (skill.isSystem()) {
      auto* marker = new core::IconView(AppIcon::shield, 20, row);
      marker->setObjectName(QStringLiteral("skillLibrarySystem"));
      marker->setColor(core::themeOf(this).palette.secondaryText);
      marker->setContentsMargins(0, 0, 10, 0);
      row->trailing()->addWidget(marker);
      row->trailing()->addSpacing(10);
    } else {
      auto* remove =
          new core::IconButton(AppIcon::deleteForever, i18n::tr(u"skill_library_delete"), row);
      remove->setObjectName(QStringLiteral("skillLibraryDelete"));
      connect(remove, &QAbstractButton::clicked, this, [this, skill] {
        auto deleting = confirmDelete(skill);
        Q_UNUSED(deleting);
      });
      row->trailing()->addWidget(remove);
    }
    column->addWidget(row);
  }
  column->addStretch(1);
  // setWidget() would delete the previous list at once. Taking it out first and deleting it later
  // lets an event still being handled by one of its rows finish.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(list);
  list_ = list;
  if (old) old->deleteLater();
  // The constructor's first rebuild comes before any fitting, when there is no holder or route to
  // ask, so this is skipped then. Later a changed number of rows changes the wanted height. The
  // holder gets the route's size and not window_, which the holder has already narrowed: a window
  // of 1000 by 900 reaches the page as 640 by 720, and passing that on would shrink it again.
  if (window_) {
    if (auto* holder = dynamic_cast<core::WindowFitting*>(parentWidget())) {
      if (core::ModalRoute* route = core::enclosingRoute(this)) {
        holder->fitWindow(route->size());
        route->layoutContent();
      }
    }
  }
}

// A null `skill` opens an empty editor without a fetch. For a listed one, the content is fetched
// when its record has none, and the fetched record is then the one shown.
core::Task<void> SkillLibraryPage::openEditor(std::optional<SkillRecord> skill) {
  co_await core::bindTo(this);
  if (!controller_) co_return;
  std::optional<SkillRecord> shown = skill;
  if (skill && skill->content.isEmpty()) {
    core::Task<std::optional<SkillRecord>> fetching = controller_->getContent(skill->id);
    const std::optional<SkillRecord> fetched = co_await fetching;
    if (fetched) shown = fetched;
  }
  // The sheet may have been hidden, or the controller destroyed, while the fetch was running, so
  // both are checked after it and before the editor opens.
  if (!controller_ || !isVisible()) co_return;
  const bool readOnly = skill && skill->isSystem();
  editor_ = showSkillEditorSheet(this, *controller_, shown, readOnly);
}

// Takes the record by value, so it stays valid across both waits even if the rows are rebuilt
// meanwhile. No row is removed here; the list changes when the controller's skills do.
core::Task<void> SkillLibraryPage::confirmDelete(SkillRecord skill) {
  co_await core::bindTo(this);
  core::ConfirmDialogOptions options;
  options.destructive = true;
  options.confirmText = i18n::tr(u"skill_library_confirm");
  options.cancelText = i18n::tr(u"skill_library_cancel");
  core::Task<bool> asking = core::showConfirmDialog(
      this, i18n::tr(u"skill_library_delete_confirm", {{QStringLiteral("name"), skill.name}}),
      i18n::tr(u"skill_library_delete"), options);
  const bool confirmed = co_await asking;
  // The controller is held weakly and may have gone while the dialog was open.
  if (!confirmed || !controller_) co_return;
  core::Task<bool> deleting = controller_->deleteSkill(skill.id);
  const bool ok = co_await deleting;
  if (!ok) showSkillLibraryFailure();
}

// The reload is started before the page is made, so the page's first rebuild reads whatever list
// and loading mark the controller has by then, and the notifiers bring the later changes.
SkillLibraryPage* openLibrarySheet(const QWidget* context, core::ServiceRegistry& registry) {
  SkillLibraryController& controller = SkillLibraryController::in(registry);
  auto listing = controller.list();
  Q_UNUSED(listing);
  SkillLibraryPage* made = nullptr;
  // Captures by reference, which requires that the builder runs inside openRootRoute, before
  // `made` is returned.
  core::DialogBuilder builder = [&](core::DialogContext& ctx) -> QWidget* {
    auto* page = new SkillLibraryPage(controller);
    made = page;
    Q_UNUSED(ctx);
    return new NarrowSheetHolder(page, kLibraryMaxWidth, kSkillLibraryHeightFraction);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  return route ? made : nullptr;
}

} // namespace yorb::connector
