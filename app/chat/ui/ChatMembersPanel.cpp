// The group's members panel and the invite sheet it leads to: bottom sheets that follow the
// group's state while they are open, so an action's refresh or a late friend list lands in place.
#include "agents/AgentService.h"
#include "chat/ChatController.h"
#include "chat/ChatGroupActions.h"
#include "chat/ChatGroupDelegate.h"
#include "chat/ChatMemberRows.h"
#include "chat/ui/ChatGroupPromptDialogs.h"
#include "chat/ui/ChatListSheet.h"
#include "chat/ui/ChatMenuSheet.h"
#include "contacts/FriendService.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/text/TextTrim.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/ElidedLabel.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/LetterAvatar.h"
#include "core/ui/Mirroring.h"
#include "core/ui/ModalRoute.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/views/AvatarColor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyNotifier>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace yorb::chat {

namespace {

using Json = nlohmann::json;

using namespace sheet;

// The width and the two height fractions are handed to runSheet below. The invite sheet is allowed
// 0.76 where the members panel gets 0.72.
constexpr int kSheetMaxWidth = 420;
constexpr qreal kPanelFraction = 0.72;
constexpr qreal kInviteFraction = 0.76;
// Tints the action sheet items whose menu entry is marked as a warning; the others pass an invalid
// QColor, which sets no colour of their own.
const QColor kDanger(0xD6, 0x49, 0x49);

// One member: the avatar, the name with the role, who they are and their state, and the menu of
// what the user may do to them.
class MemberRow : public QWidget {
public:
  // The row is a snapshot: it reads the view once and has no way to update itself. When the group
  // changes, the panel throws its rows away and builds new ones.
  MemberRow(const ChatMemberRowView& view, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("memberRow_") + view.memberId);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSide, 6, kSide - 4, 6);
    row->setSpacing(12);
    row->addWidget(avatarFor(view.title, view.memberId, view.avatarUrl, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title_ = titleLabel(view.title, this);
    title_->setObjectName(QStringLiteral("memberTitle"));
    titleRow->addWidget(title_, 1);
    // An empty label key means there is no role to show, so no pill is made and the title keeps
    // the whole width.
    if (!view.roleLabelKey.isEmpty()) {
      Pill* role = smallPill(i18n::tr(view.roleLabelKey), false, this);
      role->setObjectName(QStringLiteral("memberRole"));
      titleRow->addWidget(role);
    }
    texts->addLayout(titleRow);
    subtitle_ = subtitleLabel(view.subtitle, this);
    subtitle_->setObjectName(QStringLiteral("memberSubtitle"));
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    if (view.hasMenu) {
      menu_ = new core::IconButton(theme::AppIcon::moreVertical, i18n::tr(u"chat_members"), this);
      menu_->setObjectName(QStringLiteral("memberMenu"));
      row->addWidget(menu_);
    } else {
      // The badges line up with those of rows that have a menu.
      row->addSpacing(40);
    }
  }
  // Null when the view says the user has no menu for this member, so callers must test it before
  // connecting.
  core::IconButton* menuButton() const { return menu_; }

private:
  core::ElidedLabel* title_;
  core::ElidedLabel* subtitle_;
  core::IconButton* menu_ = nullptr;
};

// The sheet that lists the group's members. What it shows is read from the controller in
// rebuildNow, and the notifiers set up in the constructor merely schedule another pass. Row menus
// run through chooseAction, and the add button leads to invite.
class MembersPanel : public FollowingSheet {
public:
  MembersPanel(ChatController& c, QWidget* page, core::ModalRoute* route)
      : FollowingSheet(route), c_(&c), page_(page) {
    setObjectName(QStringLiteral("membersPanel"));
    const theme::Theme& t = core::currentDialogTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSide, 0, kSide - 4, 0);
    header->setSpacing(8);
    auto* icon = new core::IconView(theme::AppIcon::group, 20, this);
    icon->setColor(t.colors.onSurface);
    header->addWidget(icon);
    count_ = new core::ElidedLabel(
        QString(),
        [](const theme::Theme& th) { return th.text.titleMedium.withSize(15).withWeight(600); },
        this);
    count_->setObjectName(QStringLiteral("membersCount"));
    header->addWidget(count_, 1);
    // Created once here and then shown or hidden by rebuildNow, as is the add button, so the
    // header needs no rebuilding when the group's settings change.
    allMuted_ = smallPill(i18n::tr(u"chat_group_all_members_muted_badge"), true, this);
    allMuted_->setObjectName(QStringLiteral("membersAllMuted"));
    header->addWidget(allMuted_);
    add_ = new QPushButton(i18n::tr(u"chat_add_members"), this);
    add_->setObjectName(QStringLiteral("membersAdd"));
    add_->setProperty("variant", QStringLiteral("text"));
    add_->setCursor(Qt::PointingHandCursor);
    add_->setIcon(core::glyphIcon(theme::AppIcon::personAdd, 18, t.colors.primary));
    // The icon at the end: the button runs against the interface's direction.
    core::followLayoutDirection(this, [this] {
      add_->setLayoutDirection(isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft);
    });
    connect(add_, &QPushButton::clicked, this, [this] { invite(); });
    header->addWidget(add_);
    column->addLayout(header);
    column->addSpacing(t.spacing.s);

    addSearchableList(column, QStringLiteral("members"), u"chat_members_empty");
    column->addStretch(0);

    // These values decide the rows, the header count, the muted badge and whether inviting is
    // allowed. A new input to rebuildNow needs a matching follow here, or the open panel goes
    // stale when it changes.
    auto later = [this] { scheduleRebuild(); };
    follow(c.bindableMembers().addNotifier(later));
    follow(c.bindableMemberCount().addNotifier(later));
    follow(c.bindableAllMembersMuted().addNotifier(later));
    follow(c.bindableAllowMemberInvite().addNotifier(later));
    follow(c.bindableMemberInviteThreshold().addNotifier(later));
    core::ServiceRegistry& registry = c.registry();
    // The agent service is optional. Without it the panel still opens and follows the group's own
    // properties.
    if (registry.isRegistered<agents::AgentService>())
      if (auto* agents = registry.find<agents::AgentService>())
        follow(agents->agents.addNotifier(later));
    // A notifier reports later changes, not the present value, so the first fill is done by hand.
    // It has to come last because rebuildNow uses the labels, the button and the list made above.
    // Called from a constructor, it runs this class's own override.
    rebuildNow();
  }

  QLineEdit* search() const { return search_; }

protected:
  void rebuildNow() override {
    // The controller can be destroyed while the sheet is still open; the QPointer is null then and
    // the last rows stay as they are.
    if (!c_) return;
    // The header text is made without the search text, so typing a filter shortens the list but
    // leaves the header alone.
    count_->setText(membersHeaderText(*c_));
    allMuted_->setVisible(c_->allMembersMuted());
    add_->setVisible(c_->group().canInviteMembers());
    // Rows are cleared and made anew instead of being compared with the old ones, which also drops
    // the old menu connections along with their buttons.
    clearRows(rows_);
    const QList<Json> shown = membersMatching(*c_, search_->text());
    for (const Json& member : shown) {
      auto* row = new MemberRow(memberRowView(*c_, member), list_);
      if (core::IconButton* menu = row->menuButton()) {
        // The lambda keeps its own copy of the member, since the list it comes from is a local
        // that ends with this method. The menu therefore acts on the member as it was when the row
        // was built.
        connect(menu, &QAbstractButton::clicked, this,
                [this, member] { core::Task<void> t = chooseAction(member); });
      }
      sheet::addRow(rows_, row);
    }
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // out.
    rows_->addStretch(1);
    // Exactly one of the list and the empty text is visible. A search without a match shows the
    // empty text too, even when the group has members.
    scroll_->setHidden(shown.isEmpty());
    empty_->setHidden(!shown.isEmpty());
    heightChanged();
  }

private:
  // Replaces this panel with the invite sheet. The controller and page are copied into locals
  // first, because the panel may be gone by the time the timer fires and the lambda must not touch
  // it.
  void invite() {
    if (!c_ || !route_) return;
    QPointer<ChatController> chat = c_;
    QPointer<QWidget> page = page_;
    route_->dismiss();
    // The invite sheet takes the panel's place.
    QTimer::singleShot(0, chat, [chat, page] {
      if (chat && page) core::Task<void> t = showInviteSheet(*chat, page);
    });
  }

  // Shows the member's action sheet and runs what was picked. The member is taken by value because
  // a coroutine keeps its by-value parameters across suspensions, while a reference to the
  // caller's object could dangle.
  core::Task<void> chooseAction(Json member) {
    // The panel and the controller can both disappear while the action sheet is open, so each is
    // watched by a QPointer and tested again after the wait.
    QPointer<MembersPanel> self(this);
    QPointer<ChatController> chat = c_;
    if (!chat) co_return;
    // The item callbacks and this coroutine share the result string. It stays empty if the sheet
    // closes without a choice, which is how a cancel is told from a pick.
    auto action = std::make_shared<QString>();
    QList<core::ActionSheetItem> items;
    for (const GroupMemberMenuEntry& entry : groupMemberMenuEntries(*chat, member)) {
      // The stable value is copied into the callback and later selects the action; the translated
      // label is for display alone.
      const QString value = entry.value;
      items << core::ActionSheetItem{i18n::tr(entry.labelKey), theme::AppIcon::chevronRight,
                                     [action, value] { *action = value; },
                                     entry.warning ? kDanger : QColor()};
    }
    // A member without permitted actions opens no sheet at all.
    if (items.isEmpty()) co_return;
    core::Task<void> picking = core::showActionSheet(this, std::move(items));
    co_await picking;
    if (!self || !chat || action->isEmpty()) co_return;
    // The name is read after the wait, so a rename that arrived while the sheet was open is used
    // in the prompts.
    const QString name = chat->memberDisplayName(member);
    QPointer<core::ModalRoute> route = route_;
    // The action gets two callbacks instead of the panel itself: one tells whether the panel still
    // exists, the other dismisses its route. Both hold QPointers, so they can be called after the
    // panel has gone.
    GroupMemberPanel panel{[self] { return !self.isNull(); },
                           [route] {
                             if (route) route->dismiss();
                           }};
    core::Task<void> running =
        runGroupMemberAction(*chat, *action, member, name, groupPromptDialogs(this), panel);
    co_await running;
  }

  QPointer<ChatController> c_;
  // The page below the panel. The invite sheet opens over it, because the panel is dismissed first
  // and can't serve as its parent.
  QPointer<QWidget> page_;
  core::ElidedLabel* count_;
  Pill* allMuted_;
  QPushButton* add_;
};

// One candidate of the invite sheet: the check box, the name over its subtitle, the avatar.
class InviteRow : public QWidget {
public:
  InviteRow(const QString& id, const QString& title, const QString& subtitle,
            const QString& avatarUrl, bool checked, QWidget* parent)
      : QWidget(parent), box_(new QCheckBox(this)) {
    setObjectName(QStringLiteral("inviteRow_") + id);
    box_->setObjectName(QStringLiteral("inviteCheck"));
    // Set before the sheet connects to toggled, so restoring an earlier tick doesn't count as a
    // user's change.
    box_->setChecked(checked);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSide - 4, 6, kSide, 6);
    row->setSpacing(12);
    row->addWidget(box_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(titleLabel(title, this));
    texts->addWidget(subtitleLabel(subtitle, this));
    row->addLayout(texts, 1);
    row->addWidget(avatarFor(title, id, avatarUrl, this));
  }
  QCheckBox* box() const { return box_; }

protected:
  // The whole row ticks its box.
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must be the left button and must end inside the row, so dragging off it cancels
    // the tap. The enabled check matters while members are being added: the row itself stays
    // enabled, and without the check it would still toggle its disabled box.
    if (event->button() == Qt::LeftButton && box_->isEnabled() && rect().contains(event->pos()))
      box_->toggle();
  }

private:
  QCheckBox* box_;
};

// The sheet where friends and agents are ticked and added to the group together. Ticks live in two
// id sets, not in the check boxes, because the rows are destroyed on each rebuild. submit sends
// both sets and closes the sheet on success.
class InviteSheet : public FollowingSheet {
public:
  InviteSheet(ChatController& c, core::ModalRoute* route) : FollowingSheet(route), c_(&c) {
    setObjectName(QStringLiteral("inviteSheet"));
    const theme::Theme& t = core::currentDialogTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(0);
    column->addWidget(core::buildSheetDragHandle(route));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kSide, 0, kSide - 4, 0);
    header->setSpacing(8);
    auto* icon = new core::IconView(theme::AppIcon::personAdd, 20, this);
    icon->setColor(t.colors.onSurface);
    header->addWidget(icon);
    auto* title = new core::ElidedLabel(
        i18n::tr(u"chat_invite_friends"),
        [](const theme::Theme& th) { return th.text.titleMedium.withSize(15).withWeight(600); },
        this);
    title->setObjectName(QStringLiteral("inviteTitle"));
    header->addWidget(title, 1);
    spinner_ = new core::CircularProgressIndicator(16, 2, this);
    spinner_->setObjectName(QStringLiteral("inviteSubmitting"));
    spinner_->hide();
    header->addWidget(spinner_);
    confirm_ = new QPushButton(i18n::tr(u"common_confirm"), this);
    confirm_->setObjectName(QStringLiteral("inviteConfirm"));
    confirm_->setProperty("variant", QStringLiteral("text"));
    confirm_->setCursor(Qt::PointingHandCursor);
    connect(confirm_, &QPushButton::clicked, this, [this] { core::Task<void> t = submit(); });
    header->addWidget(confirm_);
    column->addLayout(header);
    column->addSpacing(t.spacing.s);

    addSearchableList(column, QStringLiteral("invite"), u"chat_no_invitable_friends");

    auto later = [this] { scheduleRebuild(); };
    // Candidates depend on who is already in the group, on the agents and on the friends, so
    // changes in these sources schedule a rebuild.
    follow(c.bindableMembers().addNotifier(later));
    core::ServiceRegistry& registry = c.registry();
    if (registry.isRegistered<agents::AgentService>())
      if (auto* agents = registry.find<agents::AgentService>())
        follow(agents->agents.addNotifier(later));
    if (registry.isRegistered<contacts::FriendService>())
      if (auto* friends = registry.find<contacts::FriendService>()) {
        // The friend list is an item model, not a bindable property, so its change signals are
        // connected one by one. The lambda takes no arguments, which Qt accepts for signals that
        // carry some, and the connections end with the sheet.
        QAbstractItemModel* model = &friends->friends;
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::layoutChanged, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::dataChanged, this, later);
      }
    rebuildNow();
  }

  QLineEdit* search() const { return search_; }

protected:
  void rebuildNow() override {
    if (!c_) return;
    clearRows(rows_);
    // The same search text filters both kinds. Each kind gets its heading only if it has a match,
    // so a search that finds two friends and no agent shows one heading and two rows.
    const QList<agents::Agent> agentsShown = inviteAgentCandidates(*c_, search_->text());
    const QList<contacts::Friend> friendsShown = inviteFriendCandidates(*c_, search_->text());
    if (!agentsShown.isEmpty()) {
      addHeading(u"ai_agents_title");
      for (const agents::Agent& a : agentsShown)
        addRow(a.id, text::trimmed(a.agentName), agentProviderLabel(a),
               text::trimmed(a.profile.avatarUrl), &agentIds_);
    }
    if (!friendsShown.isEmpty()) {
      addHeading(u"contacts_friends");
      for (const contacts::Friend& f : friendsShown)
        addRow(text::trimmed(f.userId), inviteFriendTitle(f), u'@' + text::trimmed(f.username),
               text::trimmed(f.avatarUrl), &friendIds_);
    }
    rows_->addStretch(1);
    const bool any = !agentsShown.isEmpty() || !friendsShown.isEmpty();
    scroll_->setHidden(!any);
    empty_->setHidden(any);
    // On the first pass both sets are empty, and this call is what starts the confirm button off
    // disabled.
    updateButton();
    heightChanged();
  }

private:
  void addHeading(QStringView key) {
    auto* heading = new core::ElidedLabel(
        i18n::tr(key),
        [](const theme::Theme& t) {
          return t.text.labelMedium.withSize(12).withWeight(600).withColor(t.palette.secondaryText);
        },
        list_);
    auto* box = new QWidget(list_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(kSide, 10, kSide, 4);
    row->addWidget(heading);
    // The qualifier is needed: inside this class a plain addRow finds the member function below,
    // which hides the one in the sheet namespace.
    sheet::addRow(rows_, box);
  }

  // Makes one candidate row bound to the given selection set. The pointer must be to a member of
  // this sheet, since the toggled handler keeps it for as long as the row lives.
  void addRow(const QString& id, const QString& title, const QString& subtitle,
              const QString& avatarUrl, QSet<QString>* selection) {
    auto* row = new InviteRow(id, title, subtitle, avatarUrl, selection->contains(id), list_);
    // A late friend list can rebuild the rows during a submit; new boxes have to start disabled
    // like those setSubmitting has already locked.
    row->box()->setEnabled(!submitting_);
    connect(row->box(), &QCheckBox::toggled, this, [this, id, selection](bool on) {
      if (on)
        selection->insert(id);
      else
        selection->remove(id);
      updateButton();
    });
    sheet::addRow(rows_, row);
  }

  // Derives the header from the state: confirm is enabled with at least one id ticked and no
  // submit running, and the spinner takes its place during one.
  void updateButton() {
    confirm_->setEnabled(!submitting_ && (!agentIds_.isEmpty() || !friendIds_.isEmpty()));
    confirm_->setVisible(!submitting_);
    spinner_->setVisible(submitting_);
  }

  void setSubmitting(bool on) {
    submitting_ = on;
    for (QCheckBox* box : list_->findChildren<QCheckBox*>())
      box->setEnabled(!on);
    updateButton();
  }

  // Adds the ticked friends and agents. submitting_ is set before the first wait, so a second
  // click during the request returns at once.
  core::Task<void> submit() {
    if (submitting_ || !c_ || (agentIds_.isEmpty() && friendIds_.isEmpty())) co_return;
    QPointer<InviteSheet> self(this);
    QPointer<core::ModalRoute> route = route_;
    setSubmitting(true);
    // The sets are copied into lists here, so the request has its own ids. QSet has no fixed
    // order, so neither has the order in which they are passed.
    core::Task<bool> adding = confirmAddMembers(
        *c_, QStringList(friendIds_.begin(), friendIds_.end()),
        QStringList(agentIds_.begin(), agentIds_.end()), [self] { return !self.isNull(); });
    const bool added = co_await adding;
    // The sheet may have been closed during the request; nothing of it may be touched then.
    if (!self) co_return;
    // After a failure the sheet stays open with its ticks intact and the boxes unlocked, ready for
    // another try. Success pops the route with true as its result.
    setSubmitting(false);
    if (added && route) route->pop(true);
  }

  QPointer<ChatController> c_;
  core::CircularProgressIndicator* spinner_;
  QPushButton* confirm_;
  // Ids stay here when a search hides their rows. Tick one friend, then search for another name:
  // the first row vanishes, but confirm stays enabled and submit still sends that id.
  QSet<QString> agentIds_;
  QSet<QString> friendIds_;
  bool submitting_ = false;
};

} // namespace

core::Task<void> openGroupMembersPanel(ChatController& c, QWidget* page) {
  // The panel follows the members, so it opens at once and the fresh read lands in place.
  core::Task<void> refreshing = c.refreshGroupInfo();
  QPointer<ChatController> chat(&c);
  QPointer<QWidget> over(page);
  auto make = [chat, over](core::ModalRoute* route) -> FollowingSheet* {
    return new MembersPanel(*chat, over, route);
  };
  core::Task<std::optional<std::any>> showing =
      runSheet(page, kSheetMaxWidth, kPanelFraction, QStringLiteral("membersSheet"), make);
  co_await showing;
}

core::Task<void> showInviteSheet(ChatController& c, QWidget* page) {
  // Checked again although the members panel hides its button without this right: the sheet opens
  // a moment after the click, and the right can change in between.
  if (!c.group().canInviteMembers()) co_return;
  // Both lists land in the open sheet.
  core::Task<void> friends = c.ensureFriendsLoaded();
  core::Task<void> agents = c.refreshAgents();
  QPointer<ChatController> chat(&c);
  auto make = [chat](core::ModalRoute* route) -> FollowingSheet* {
    return new InviteSheet(*chat, route);
  };
  core::Task<std::optional<std::any>> showing =
      runSheet(page, kSheetMaxWidth, kInviteFraction, QStringLiteral("inviteSheetPanel"), make);
  co_await showing;
}

} // namespace yorb::chat
