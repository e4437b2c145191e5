/*
 * Builds a bottom sheet of friends and agents, filtered by a search field, and turns the picked
 * row into a mention in the introduction. insertIdFromPicker waits for openInsertIdPicker, which
 * waits for the route that the picked row pops with its target. Inside the sheet the title and
 * search field are built once, while rebuild() replaces the whole list from the current query and
 * fresh copies of both sources. Typing rebuilds at once; changes of the sources go through
 * scheduleRebuild(), which folds several into one.
 */
#include "agents/ui/IdPickerSheet.h"

#include "agents/AgentEditController.h"
#include "agents/AgentService.h"
#include "core/i18n/Translations.h"
#include "core/text/TextTrim.h"
#include "core/ui/DialogParts.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::agents {

namespace {

constexpr int kAvatarSize = 40;
constexpr int kSideMargin = 20;

// One friend or agent: its avatar, its name over its id.
class PickerRow : public QAbstractButton {
public:
  PickerRow(const QString& key, const QString& id, const QString& title, const QString& avatarUrl,
            QWidget* parent)
      : QAbstractButton(parent) {
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // paintEvent never draws this text; it is there so that the button has a name for assistive
    // tools, while the labels below show the title and id.
    setText(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSideMargin, 8, kSideMargin, 8);
    row->setSpacing(12);
    core::LetterAvatarConfig config;
    // An empty title falls back to the id, so the avatar still has something to take a letter
    // from. The colour comes from the id alone and therefore survives a rename.
    config.name = title.isEmpty() ? id : title;
    config.color = core::avatarColorFor(id);
    config.imageUrl = text::trimmed(avatarUrl);
    config.size = kAvatarSize;
    auto* avatar = new core::LetterAvatar(config, this);
    avatar->setFixedSize(kAvatarSize, kAvatarSize);
    row->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new core::ThemedLabel(
        title, [](const theme::Theme& t) { return t.text.bodyLarge; }, this);
    name->setObjectName(QStringLiteral("pickerRowTitle"));
    texts->addWidget(name);
    texts->addWidget(new core::ThemedLabel(
        id,
        [](const theme::Theme& t) { return t.text.bodySmall.withColor(t.palette.secondaryText); },
        this));
    row->addLayout(texts, 1);
    // Must run after all labels and the avatar exist. The search is recursive, so widgets nested
    // in the avatar let the mouse through as well, and hover and clicks reach the row as one
    // button. The explicit role is needed because QAbstractButton uses the Button background role,
    // which children inherit and which would make them draw with ButtonText.
    for (QWidget* child : findChildren<QWidget*>()) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
      child->setForegroundRole(QPalette::WindowText);
    }
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
  // Draws only the highlight behind the child widgets: 12 % primary while pressed, 6 % for hover
  // or keyboard focus, nothing when idle.
  void paintEvent(QPaintEvent*) override {
    if (!underMouse() && !isDown() && !hasFocus()) return;
    QPainter p(this);
    p.fillRect(rect(),
               theme::withOpacity(core::themeOf(this).colors.primary, isDown() ? 0.12 : 0.06));
  }
  // Return and Enter click the row like a mouse press would, and accepting the event keeps it from
  // travelling on to the parents. Other keys, Space among them, keep the base class's handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      event->accept();
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
};

QWidget* sectionHeader(const QString& text, QWidget* parent) {
  auto* label = new core::ThemedLabel(
      text,
      [](const theme::Theme& t) {
        return t.text.labelMedium.withWeight(700).withColor(t.palette.secondaryText);
      },
      parent);
  label->setContentsMargins(kSideMargin, 12, kSideMargin, 4);
  return label;
}

} // namespace

// The base class needs the body and the scroll area before any member exists, so they are created
// here as arguments, and the private constructor hands them to the base and keeps them in body_
// and scroll_.
IdPickerSheet::IdPickerSheet(AgentService* agents, AgentFriendSource friends,
                             std::function<void(IdPickTarget)> onPick, QWidget* parent)
    : IdPickerSheet(new QWidget, core::makeVerticalScrollArea(), agents, std::move(friends),
                    std::move(onPick), parent) {}

IdPickerSheet::IdPickerSheet(QWidget* body, QScrollArea* scroll, AgentService* agents,
                             AgentFriendSource friends, std::function<void(IdPickTarget)> onPick,
                             QWidget* parent)
    : core::BottomSheetPanel(body, scroll, parent), agents_(agents), friends_(std::move(friends)),
      onPick_(std::move(onPick)), body_(body), scroll_(scroll) {
  setObjectName(QStringLiteral("idPickerSheet"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(core::buildSheetDragHandle(this));
  auto* title = new core::ThemedLabel(
      i18n::tr(u"ai_agent_insert_id_picker_title"),
      [](const theme::Theme& t) { return t.text.titleMedium.withWeight(700); }, body);
  title->setObjectName(QStringLiteral("idPickerTitle"));
  title->setContentsMargins(kSideMargin, 0, kSideMargin, 12);
  column->addWidget(title);

  search_ = new QLineEdit(body);
  search_->setObjectName(QStringLiteral("contact_agent_picker_search_field"));
  search_->setPlaceholderText(i18n::tr(u"ai_agent_insert_id_search_hint"));
  const QColor hint = core::themeOf(this).palette.secondaryText;
  search_->addAction(core::glyphIcon(theme::AppIcon::search, 20, hint), QLineEdit::LeadingPosition);
  QAction* clear = search_->addAction(core::glyphIcon(theme::AppIcon::close, 18, hint),
                                      QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("idPickerSearchClear"));
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] {
    search_->clear();
    query_.clear();
    rebuild();
  });
  // textChanged also fires for changes made in code, so clearing the field passes through here too
  // and hides the clear button.
  connect(search_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    query_ = text;
    clear->setVisible(!text.isEmpty());
    rebuild();
  });
  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(kSideMargin - 4, 0, kSideMargin - 4, 8);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  column->addWidget(scroll_, 1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(core::buildBottomSheetFrame(this, body, kIdPickerMaxHeightFraction));

  // The lists change when the refreshes started with the sheet complete.
  if (agents_) {
    // The notifiers are kept as members because a QPropertyNotifier stops notifying when it is
    // destroyed; as a temporary it would end at once. They report later changes only, so the
    // rebuild() at the end of the constructor has to make the first list.
    agentsNotifier_ = agents_->agents.addNotifier([this] { scheduleRebuild(); });
    sharedNotifier_ = agents_->sharedAgents.addNotifier([this] { scheduleRebuild(); });
  }
  if (friends_.watch) friends_.watch(this, [this] { scheduleRebuild(); });
  rebuild();
}

// The fraction is cut to whole pixels: a window 701 high gives 490.7, so the sheet is 490 high.
void IdPickerSheet::fitWindow(QSize window) {
  // A fixed height, so the sheet does not jump while the list shrinks under a query.
  setFixedHeight(qMax(0, int(window.height() * kIdPickerMaxHeightFraction)));
}

// Waits for the next turn of the event loop, so agents and sharedAgents changing in one go cost
// one rebuild, and none runs inside the property's notification. With the sheet as context, the
// timer does nothing once the sheet is destroyed.
void IdPickerSheet::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before rebuilding, so a change that arrives during rebuild() can schedule another
    // one.
    rebuildPending_ = false;
    rebuild();
  });
}

void IdPickerSheet::rebuild() {
  // A source without a friends function, or an agent service that is gone, counts as an empty
  // list.
  const QList<contacts::Friend> friends =
      friends_.friends ? friends_.friends() : QList<contacts::Friend>();
  const QList<Agent> agents = agents_ ? agents_->allAgents() : QList<Agent>();
  const IdPickerEntries entries = idPickerEntries(query_, friends, agents);

  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("idPickerList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  if (entries.isEmpty()) {
    // A query of spaces alone counts as no query: the text then says that there is nothing to
    // pick, not that nothing matched.
    auto* empty = new core::ThemedLabel(
        text::trimmed(query_).isEmpty() ? i18n::tr(u"ai_agent_insert_id_empty")
                                        : i18n::tr(u"conversations_no_match"),
        [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
        list);
    empty->setObjectName(QStringLiteral("idPickerEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(kSideMargin, 32, kSideMargin, 32);
    column->addWidget(empty);
  }
  const auto addRow = [this, list, column](const QString& key, const QString& id,
                                           const QString& title, const QString& avatarUrl) {
    auto* row = new PickerRow(key + id, id, title, avatarUrl, list);
    // Captured by value, since the entries are local to this rebuild and the click comes long
    // after it.
    const IdPickTarget target{id, title};
    connect(row, &QAbstractButton::clicked, this, [this, target] {
      if (onPick_) onPick_(target);
    });
    column->addWidget(row);
  };
  if (!entries.friends.isEmpty()) {
    column->addWidget(sectionHeader(i18n::tr(u"contacts_friends"), list));
    for (const contacts::Friend& f : entries.friends)
      addRow(QStringLiteral("contact_picker_item_"), f.userId, friendDisplayName(f), f.avatarUrl);
  }
  if (!entries.agents.isEmpty()) {
    column->addWidget(sectionHeader(i18n::tr(u"ai_agents_title"), list));
    for (const Agent& a : entries.agents)
      addRow(QStringLiteral("agent_picker_item_"), a.id, agentDisplayName(a), a.profile.avatarUrl);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading its rows.
  column->addStretch(1);
  // setWidget() would delete the previous list immediately. Taking it out first passes ownership
  // here, and deleteLater() lets an event handler still running in one of its rows finish. There
  // is no old list on the first build.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(list);
  list_ = list;
  if (old) old->deleteLater();
}

core::Task<std::optional<IdPickTarget>>
openInsertIdPicker(const QWidget* context, AgentService* agents, AgentFriendSource friends) {
  if (agents) agents->refreshAgents();
  if (friends.loadFriends) friends.loadFriends();
  core::DialogBuilder builder = [agents, friends](core::DialogContext& ctx) -> QWidget* {
    core::ModalRoute* route = ctx.route();
    // std::any keeps the exact type put into it, so the IdPickTarget packed here has to match the
    // type named in routeResultAs at the end.
    auto* sheet = new IdPickerSheet(agents, friends,
                                    [route](IdPickTarget target) { route->pop(std::any(target)); });
    route->setInitialFocus(sheet->searchField());
    return sheet;
  };
  core::ModalRoute* route =
      core::openRootRoute(context, builder, {}, core::ModalRoute::Placement::bottom);
  // Without a route there is no sheet to wait for, and the caller gets the same answer as for a
  // dismissed one.
  if (!route) co_return std::nullopt;
  core::Task<std::optional<std::any>> closing = core::awaitRouteResult(route);
  const std::optional<std::any> result = co_await closing;
  co_return core::routeResultAs<IdPickTarget>(result);
}

core::Task<void> insertIdFromPicker(AgentEditController& controller, const QWidget* context,
                                    QWidget* field) {
  co_await core::bindTo(&controller);
  // The editor may be destroyed while the sheet is open, so it is held weakly and checked again
  // after the wait; a null field simply skips the focus step.
  const QPointer<QWidget> editor(field);
  core::Task<std::optional<IdPickTarget>> picking =
      openInsertIdPicker(context, controller.agentService(), controller.friends);
  const std::optional<IdPickTarget> target = co_await picking;
  // A dismissed sheet or a blank id inserts nothing, yet the focus still returns to the editor
  // below.
  if (target && !text::trimmed(target->id).isEmpty()) controller.insertMention(*target);
  if (editor) editor->setFocus(Qt::OtherFocusReason);
}

} // namespace yorb::agents
