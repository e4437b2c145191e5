/*
 * Presents the chat's skills as a two-tab sheet over ChatSkillsPanelState. Search text, row clicks
 * and refresh go to the state; its changed signal comes back through scheduleRebuild, and rebuild
 * then swaps the whole list in the scroll area instead of editing rows. Questions the state has to
 * put to the user travel through the hooks given to it at construction. showChatSkillsPanel puts
 * the panel in a bottom route and makes choosing a command close that route first.
 */
#include "connector/ui/ChatSkillsPanel.h"

#include "connector/ui/SkillSheetParts.h"
#include "core/appearance/ChatSkillUsageService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/StandardDialogs.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::connector {

namespace {

using theme::AppIcon;

constexpr int kSide = 16;

// The label lets mouse events through, so a click on a status word inside a row still counts as a
// click on the row beneath it.
QLabel* smallText(const QString& text, QWidget* parent) {
  auto* label = new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.labelSmall.withColor(t.palette.secondaryText); },
      parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setForegroundRole(QPalette::WindowText);
  return label;
}

QWidget* spinner(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(40, 40);
  auto* indicator = new core::CircularProgressIndicator(18, 2, box);
  indicator->setObjectName(QStringLiteral("skillRowProgress"));
  // Centres the 18 pixel indicator in the 40 pixel box: (40 - 18) / 2 = 11.
  indicator->move(11, 11);
  return box;
}

// Gives a pointer to the usage service's own list, which the caller does not own, or null when the
// service is not registered. The state receives the function itself, not its result, so the
// service is looked up again on each call.
const QStringList* recentUses() {
  core::ServiceRegistry& registry = core::ServiceRegistry::instance();
  if (!registry.isRegistered<core::ChatSkillUsageService>()) return nullptr;
  const auto* usage = registry.find<core::ChatSkillUsageService>();
  return usage ? &usage->recent() : nullptr;
}

// The centred text of a list with nothing to show.
QLabel* emptyListText(const QString& text, QWidget* parent) {
  auto* empty = new core::ThemedLabel(
      text,
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      parent);
  empty->setObjectName(QStringLiteral("chatSkillsEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setContentsMargins(kSide, 32, kSide, 32);
  return empty;
}

} // namespace

// The base class needs the body and the scroll area before any member of this class exists.
// Creating them as arguments of the private constructor lets that one pass them to the base and
// also keep them in body_ and scroll_.
ChatSkillsPanel::ChatSkillsPanel(ChatSkillsPanelInputs inputs, QWidget* parent)
    : ChatSkillsPanel(new QWidget, skillSheetScroll(), std::move(inputs), parent) {}

ChatSkillsPanel::ChatSkillsPanel(QWidget* body, QScrollArea* scroll, ChatSkillsPanelInputs inputs,
                                 QWidget* parent)
    : core::BottomSheetPanel(body, scroll, parent), body_(body), scroll_(scroll) {
  setObjectName(QStringLiteral("chatSkillsPanel"));
  // Copied out first, because the next line moves inputs into the state and the title label is
  // only made further down.
  const QString title = inputs.title;
  state_ = new ChatSkillsPanelState(std::move(inputs), hooks(), &recentUses, this);
  connect(state_, &ChatSkillsPanelState::changed, this, &ChatSkillsPanel::scheduleRebuild);

  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(core::buildSheetDragHandle(this));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kSide, 0, kSide - 8, 4);
  title_ = new core::ThemedLabel(
      title, [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, body);
  title_->setObjectName(QStringLiteral("chatSkillsTitle"));
  header->addWidget(title_, 1);
  refresh_ = new core::IconButton(AppIcon::refresh, i18n::tr(u"common_refresh"), body);
  refresh_->setObjectName(QStringLiteral("chatSkillsRefresh"));
  connect(refresh_, &QAbstractButton::clicked, this, &ChatSkillsPanel::startRefresh);
  header->addWidget(refresh_);
  column->addLayout(header);

  tabs_ = new QTabBar(body);
  tabs_->setObjectName(QStringLiteral("chatSkillsTabs"));
  tabs_->setExpanding(true);
  tabs_->setDrawBase(false);
  tabs_->setDocumentMode(true);
  // The order of the two addTab calls fixes the indexes: 0 is the enabled tab and 1 the library,
  // which is the number rebuild() tests for.
  tabs_->addTab(i18n::tr(u"chat_skill_tab_enabled"));
  tabs_->addTab(i18n::tr(u"chat_skill_tab_library"));
  // Connected after the tabs are added: the first addTab makes index 0 current and emits
  // currentChanged, which would build a list in the middle of the constructor.
  connect(tabs_, &QTabBar::currentChanged, this, [this] { rebuild(); });
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(kSide - 4, 0, kSide - 4, 8);
  tabRow->addWidget(tabs_);
  column->addLayout(tabRow);

  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("chatSkillsSearch"));
  search_->setPlaceholderText(i18n::tr(u"chat_skill_search_hint"));
  const QColor hint = core::themeOf(this).palette.secondaryText;
  search_->addAction(core::glyphIcon(AppIcon::search, 18, hint), QLineEdit::LeadingPosition);
  QAction* clear =
      search_->addAction(core::glyphIcon(AppIcon::close, 16, hint), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("chatSkillsSearchClear"));
  // The slot below runs only when the text changes, so the state for the empty field at the start
  // has to be set here.
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] { search_->clear(); });
  // Typing and the clear action both end here, since clear() changes the text too. One slot thus
  // keeps the cross and the state's query in step with the field; it does not rebuild the list
  // itself.
  connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    state_->setQuery(text);
  });
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(kSide, 0, kSide, 4);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  auto* localHint = smallText(i18n::tr(u"chat_skill_library_local_only_hint"), body);
  localHint->setObjectName(QStringLiteral("chatSkillsLocalHint"));
  localHint->setWordWrap(true);
  localHint->setContentsMargins(kSide, 0, kSide, 6);
  column->addWidget(localHint);
  // The only stretched item of the column, so the list takes the height that the header, tabs,
  // search and hint leave over.
  column->addWidget(scroll_, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(this, body, kSkillsPanelHeightFraction));
  // Called directly and not scheduled, so list() is already set when the constructor returns.
  rebuild();
}

// Makes the two questions the state can ask, each answered by a sheet or dialog opened from this
// panel. Both lambdas hold `this`, so they may only be called while the panel lives.
ChatSkillsPanelHooks ChatSkillsPanel::hooks() {
  ChatSkillsPanelHooks hooks;
  hooks.chooseScope = [this](LibrarySkill skill,
                             bool disabling) -> core::Task<std::optional<QString>> {
    // Both scopes are listed in either mode, global first. A scope that cannot be changed is not
    // left out: it goes in with its state text and with the false result of canDisableInScope or
    // canEnableInScope as its last field.
    QList<SheetChoice> choices;
    if (disabling) {
      choices.append({kSkillScopeGlobal, i18n::tr(u"chat_skill_library_disable_global"),
                      i18n::tr(scopeStateText(skill.globalScope)),
                      canDisableInScope(skill.globalScope)});
      choices.append({kSkillScopeProject, i18n::tr(u"chat_skill_library_disable_project"),
                      i18n::tr(scopeStateText(skill.projectScope)),
                      canDisableInScope(skill.projectScope)});
    } else {
      choices.append({kSkillScopeGlobal, i18n::tr(u"chat_skill_library_enable_global"),
                      i18n::tr(scopeStateText(skill.globalScope)),
                      canEnableInScope(skill.globalScope)});
      // Only when enabling does an unavailable project scope get a wording of its own; the
      // disabling branch above uses the general state text for it.
      const QString project = skill.projectScope == LibrarySkillScopeState::unavailable
                                  ? i18n::tr(u"chat_skill_library_project_disabled")
                                  : i18n::tr(scopeStateText(skill.projectScope));
      choices.append({kSkillScopeProject, i18n::tr(u"chat_skill_library_enable_project"), project,
                      canEnableInScope(skill.projectScope)});
    }
    return chooseInSheet(this, skill.name, std::move(choices));
  };
  hooks.confirm = [this](QString title, QString message, QString confirm,
                         QString cancel) -> core::Task<bool> {
    core::ConfirmDialogOptions options;
    options.confirmText = std::move(confirm);
    options.cancelText = std::move(cancel);
    // The order of the texts changes here: the hook receives the title before the message, while
    // the dialog takes the message first. Both are strings, so the compiler would not notice a
    // mix-up.
    return core::showConfirmDialog(this, message, title, options);
  };
  return hooks;
}

void ChatSkillsPanel::fitWindow(QSize window) {
  // A fixed height (0.7 of the window, from the holder), so the sheet does not jump while a
  // query or a tab change makes the list shorter.
  window_ = window;
  // Lifts any height limits on the scroll area, so that the column's stretch alone decides its
  // height within the fixed panel.
  scroll_->setMinimumHeight(0);
  scroll_->setMaximumHeight(QWIDGETSIZE_MAX);
  // The height passed in is used as it is, without applying the fraction again: 700 gives a panel
  // of 700. An invalid QSize has a height of -1, which becomes 0.
  setFixedHeight(qMax(0, window.height()));
}

void ChatSkillsPanel::keyPressEvent(QKeyEvent* event) {
  // F5 is tested by key as well, because the keys behind QKeySequence::Refresh depend on the
  // platform. A match returns early, so the base class does not handle the same press.
  if (event->key() == Qt::Key_F5 || event->matches(QKeySequence::Refresh)) {
    startRefresh();
    return;
  }
  core::BottomSheetPanel::keyPressEvent(event);
}

void ChatSkillsPanel::startRefresh() {
  // Set before the task starts, so that a refresh which finishes at once still leaves the button
  // idle at the end.
  refresh_->setBusy(true);
  QPointer<core::IconButton> button = refresh_;
  core::Task<void> refreshing = state_->refreshSkills();
  // The continuation is given no context object, so it may run after the panel is gone. The
  // QPointer is null by then and the call is skipped.
  refreshing.then(nullptr, [button] {
    if (button) button->setBusy(false);
  });
}

// Merges bursts of changes: if the state emits changed three times in one turn of the event loop,
// the first call starts the timer, the other two return, and the list is built once.
void ChatSkillsPanel::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before rebuilding, so a change that arrives during the rebuild schedules another one
    // instead of being lost.
    rebuildPending_ = false;
    rebuild();
  });
}

// Builds the list without a parent; rebuild() hands it to the scroll area, which then owns it. The
// rows show the filtered commands as they are at this moment.
QWidget* ChatSkillsPanel::buildEnabledList() {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("chatSkillsEnabledList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<AgentToolbarCommand> commands = state_->filteredCommands();
  for (const AgentToolbarCommand& command : commands) {
    auto* row = new SkillListRow(command.name, command.description, 2, list);
    row->setObjectName(QStringLiteral("chatSkillCommand_") + commandText(command));
    // The lambda holds its own copy of the command, as the list being iterated is local and gone
    // by the time of a click.
    connect(row, &QAbstractButton::clicked, this,
            [this, command] { state_->chooseCommand(command); });
    switch (state_->syncStatusTrailing(command)) {
    case SyncTrailing::nothing:
      break;
    case SyncTrailing::progress:
      row->trailing()->addWidget(spinner(row));
      break;
    case SyncTrailing::needsUpload: {
      // Two sync states share this case: modified has its own wording and whatever else lands here
      // reads as unsynced.
      const bool modified = command.syncState == SkillSyncState::modified;
      auto* status = smallText(
          i18n::tr(modified ? u"chat_skill_sync_modified" : u"chat_skill_sync_unsynced"), row);
      status->setObjectName(QStringLiteral("chatSkillSyncState"));
      row->trailing()->addWidget(status);
      // The status text does not depend on this test, so a command that cannot be uploaded still
      // shows its state, just without the button.
      if (state_->canUploadCommand(command)) {
        auto* upload =
            new core::IconButton(AppIcon::fileUpload, i18n::tr(u"chat_skill_upload_tooltip"), row);
        upload->setObjectName(QStringLiteral("chatSkillUpload"));
        connect(upload, &QAbstractButton::clicked, this, [this, command] {
          // Nothing here waits for the task. The row changes only when the state emits changed and
          // the list is built anew.
          auto started = state_->uploadSkill(command);
          Q_UNUSED(started);
        });
        row->trailing()->addWidget(upload);
      }
      break;
    }
    case SyncTrailing::synced: {
      auto* status = smallText(i18n::tr(u"chat_skill_sync_synced"), row);
      status->setObjectName(QStringLiteral("chatSkillSyncState"));
      status->setContentsMargins(0, 0, 8, 0);
      row->trailing()->addWidget(status);
      break;
    }
    }
    column->addWidget(row);
  }
  if (commands.isEmpty())
    column->addWidget(emptyListText(i18n::tr(u"chat_skill_search_empty"), list));
  // Takes up spare height, so that a few rows stay together at the top.
  column->addStretch(1);
  return list;
}

QWidget* ChatSkillsPanel::buildLibraryList() {
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("chatSkillsLibraryList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<LibrarySkill> skills = state_->filteredLibrary();
  for (const LibrarySkill& skill : skills) {
    // The scopes go on a line below the description. With an empty description no line break is
    // added, so the subtitle starts with the scopes and not with a blank line.
    QString subtitle = skill.description;
    if (!subtitle.isEmpty()) subtitle += QLatin1Char('\n');
    subtitle += scopeStatesLine(skill);
    auto* row = new SkillListRow(skill.name, subtitle, 3, list);
    row->setObjectName(QStringLiteral("chatSkillLibrary_") + skill.name);
    connect(row, &QAbstractButton::clicked, this, [this, skill] {
      // Clicking the row is a short way to enable the skill, whatever its trailing part shows;
      // system skills are the exception and ignore the click.
      if (isSystemSkill(skill)) return;
      auto started = state_->enableSkill(skill);
      Q_UNUSED(started);
    });
    switch (state_->libraryRowTrailing(skill)) {
    case LibraryTrailing::progress:
      row->trailing()->addWidget(spinner(row));
      break;
    case LibraryTrailing::system: {
      auto* system = smallText(i18n::tr(u"chat_skill_library_system"), row);
      system->setObjectName(QStringLiteral("chatSkillSystem"));
      system->setContentsMargins(0, 0, 8, 0);
      row->trailing()->addWidget(system);
      break;
    }
    case LibraryTrailing::guide: {
      auto* guide = new core::IconButton(AppIcon::description,
                                         i18n::tr(u"chat_skill_library_guide_tooltip"), row);
      guide->setObjectName(QStringLiteral("chatSkillGuide"));
      connect(guide, &QAbstractButton::clicked, this,
              [this, skill] { state_->showSkillGuide(skill); });
      row->trailing()->addWidget(guide);
      break;
    }
    case LibraryTrailing::buttons: {
      // Disabling is offered only for some skills and stands before the enable button, which this
      // case adds without a condition.
      if (ChatSkillsPanelState::offersDisable(skill)) {
        auto* disable = new core::IconButton(AppIcon::doNotDisturbOn,
                                             i18n::tr(u"chat_skill_library_disable_tooltip"), row);
        disable->setObjectName(QStringLiteral("chatSkillDisable"));
        connect(disable, &QAbstractButton::clicked, this, [this, skill] {
          auto started = state_->chooseDisableScope(skill);
          Q_UNUSED(started);
        });
        row->trailing()->addWidget(disable);
      }
      auto* enable = new core::IconButton(AppIcon::addCircleOutline,
                                          i18n::tr(u"chat_skill_library_enable_tooltip"), row);
      enable->setObjectName(QStringLiteral("chatSkillEnable"));
      connect(enable, &QAbstractButton::clicked, this, [this, skill] {
        // The same call as a click on the row.
        auto started = state_->enableSkill(skill);
        Q_UNUSED(started);
      });
      row->trailing()->addWidget(enable);
      break;
    }
    }
    column->addWidget(row);
  }
  if (skills.isEmpty())
    column->addWidget(emptyListText(i18n::tr(u"chat_skill_library_empty"), list));
  column->addStretch(1);
  return list;
}

void ChatSkillsPanel::rebuild() {
  QWidget* list = tabs_->currentIndex() == 1 ? buildLibraryList() : buildEnabledList();
  list->setAutoFillBackground(false);
  // setWidget would delete the previous list on the spot, perhaps while one of its rows is still
  // handling a click. Taking the list out first and using deleteLater lets such a handler finish.
  // On the first call there is no old list and null comes back.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(list);
  list_ = list;
  if (old) old->deleteLater();
}

// The builder refers to the local `made` and `inputs`, so it must run before openRootRoute
// returns.
ChatSkillsPanel* showChatSkillsPanel(const QWidget* context, ChatSkillsPanelInputs inputs) {
  ChatSkillsPanel* made = nullptr;
  core::DialogBuilder builder = [&made, &inputs](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    // The panel gets a copy in which the caller's callback is wrapped; the wrapper keeps the
    // original to call it after closing.
    ChatSkillsPanelInputs own = inputs;
    // Choosing a command closes the panel first; the callback then puts it into the composer.
    own.onCommandChosen = [route = QPointer<core::ModalRoute>(route),
                           chosen = inputs.onCommandChosen](const AgentToolbarCommand& command) {
      // The QPointer covers a route that has already been destroyed.
      if (route) route->dismiss();
      if (chosen) chosen(command);
    };
    auto* panel = new ChatSkillsPanel(std::move(own));
    route->setInitialFocus(panel->searchField());
    made = panel;
    // The route shows the holder, which limits the width and height, while `made` keeps pointing
    // at the panel inside it.
    return new NarrowSheetHolder(panel, kSkillsPanelMaxWidth, kSkillsPanelHeightFraction);
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  return route ? made : nullptr;
}

} // namespace yorb::connector
