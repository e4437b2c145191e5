/*
 * Builds the contacts page from a header, a search field and a stack that shows either the entries
 * with the friend list or the search results. The search state lives in the controller: the field
 * writes to it, and notifiers set up in the constructor carry changes back to the widgets. Friend
 * and result rows are discarded and rebuilt as a whole, while badges and the visible page are
 * updated in place. The build functions must run before the first rebuild or update, because they
 * create the layouts, stacks and badges these use without a null check.
 */
#include "contacts/ui/ContactsPage.h"

#include "contacts/ContactsController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/ContactDialogs.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/routes/Router.h"
#include "core/theme/Theme.h"
#include "core/ui/ActionSheet.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/Mirroring.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

namespace yorb::contacts {

namespace {

using core::ThemedLabel;
using theme::AppIcon;
using theme::Theme;

ThemedLabel* label(const QString& text, qreal size, int weight, qreal alpha = 1.0) {
  return contactLabel(text, size, weight, alpha);
}

// A row that runs its action on a press anywhere in it, or on Enter or Space.
class TapRow : public QWidget {
public:
  explicit TapRow(std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
  }

protected:
  // The action runs when the left button is released inside the row, so dragging off the row
  // before letting go cancels it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
      onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Space) &&
        onTap_) {
      onTap_();
      return;
    }
    // Keys the row does not use go to the base class, which leaves them for the parent, so
    // scrolling keys still reach the scroll area.
    QWidget::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter p(this);
    // A 4% wash of the text colour darkens a light theme and lightens a dark one, so no separate
    // hover colour is needed.
    p.fillRect(rect(), fadedColor(core::themeOf(this).palette.text, 0.04));
  }

private:
  std::function<void()> onTap_;
};

// The 44 x 44 tinted box with the entry's icon.
class EntryIconBox : public QWidget {
public:
  EntryIconBox(AppIcon icon, QColor color, QWidget* parent = nullptr)
      : QWidget(parent), color_(color) {
    setFixedSize(44, 44);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new core::IconView(icon, 22);
    view->setColor(color);
    layout->addWidget(view, 0, Qt::AlignCenter);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The box takes the icon's own colour at 12%, so one colour argument settles both.
    p.setBrush(fadedColor(color_, 0.12));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }

private:
  QColor color_;
};

// Builds one row: icon box, text, optional badge, chevron. A null `badge` means no badge;
// otherwise the new badge is handed back through it for later setCount calls, while the row stays
// its owner.
QWidget* entryTile(const QString& objectName, AppIcon icon, QColor color, const QString& text,
                   CountBadge** badge, std::function<void()> onTap) {
  auto* row = new TapRow(std::move(onTap));
  row->setObjectName(objectName);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->setSpacing(12);
  layout->addWidget(new EntryIconBox(icon, color));
  layout->addWidget(label(text, 14, 500), 1);
  if (badge) {
    *badge = new CountBadge(12);
    layout->addWidget(*badge);
    layout->addSpacing(6);
  }
  auto* chevron = new core::IconView(AppIcon::chevronRight, 20);
  layout->addWidget(chevron);
  return row;
}

// Stacks the display name over the @username. The second line is there even when both are the
// same: a user "ann" without a nickname reads "ann" over "@ann".
QWidget* namesColumn(const QString& name, const QString& username, int nameWeight) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  ThemedLabel* title = label(name, 14, nameWeight);
  title->setObjectName(QStringLiteral("contactName"));
  layout->addWidget(title);
  layout->addWidget(label(QStringLiteral("@") + username, 12, 400, 0.6));
  return column;
}

// Empties a layout for a rebuild. takeAt passes the item to the caller, so it is deleted here, and
// its widget is deleted apart from it because the item does not own it.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    // Deferred deletion keeps a row alive until control is back in the event loop, in case the
    // rebuild was set off from a handler of that row or of a button in it.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

// A 1 px divider indented 68 px, past the avatar.
class Hairline : public QWidget {
public:
  Hairline() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The rows have a 12 px left margin, a 44 px avatar and 12 px spacing, 68 in total, so the
    // line starts where the names do. Changing any of these three means changing this number.
    p.fillRect(rect().adjusted(68, 0, 0, 0), core::themeOf(this).palette.divider);
  }
};

QWidget* hairline() {
  return new Hairline;
}

} // namespace

ContactsPage::ContactsPage(ContactsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("contactsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(buildHeader());

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("contactsSearchField"));
  search_->setPlaceholderText(i18n::tr(u"friend_search_hint"));
  // The controller may already hold a search when the page is built, so the field starts with its
  // text.
  search_->setText(controller_.searchText.value());
  search_->addAction(core::glyphIcon(AppIcon::search, 18, QColor(0x88, 0x88, 0x88)),
                     QLineEdit::LeadingPosition);
  clearAction_ = search_->addAction(core::glyphIcon(AppIcon::close, 18, QColor(0x88, 0x88, 0x88)),
                                    QLineEdit::TrailingPosition);
  clearAction_->setObjectName(QStringLiteral("contactsSearchClear"));
  // The field is not cleared here; it follows the controller's searchText through the notifier
  // below.
  connect(clearAction_, &QAction::triggered, this, [this] { controller_.resetSearch(); });
  auto* searchBox = new QWidget;
  auto* searchLayout = new QHBoxLayout(searchBox);
  searchLayout->setContentsMargins(12, 8, 12, 8);
  searchLayout->addWidget(search_);
  layout->addWidget(searchBox);
  // Every keystroke searches; the field typed empty leaves the search.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited reports the user's edits but not setText, so the notifier that writes searchText
    // back into the field cannot start another search. Text of blanks alone counts as empty here.
    controller_.searchText = text;
    if (text.trimmed().isEmpty())
      controller_.resetSearch();
    else
      controller_.searchUsers(text);
  });
  // Enter runs the search again for unchanged text, which no edit would trigger.
  connect(search_, &QLineEdit::returnPressed, this,
          [this] { controller_.searchUsers(search_->text()); });

  // The order of adding sets the indexes that updateSearchState uses: 0 for the contacts, 1 for
  // the search.
  body_ = new QStackedWidget;
  body_->addWidget(buildContactsBody());
  body_->addWidget(buildSearchBody());
  layout->addWidget(body_, 1);

  auto* f5 = new QShortcut(QKeySequence::Refresh, this);
  // The key works only while the focus is in this page or one of its children, so other pages can
  // bind the same key.
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &ContactsPage::refresh);

  // Without a friend service nothing is connected, and the friend list stays in its empty state.
  if (FriendService* friends = controller_.friendService()) {
    // The results depend on the friend list too, since isAlreadyFriend decides what a hit shows at
    // its end.
    connect(&friends->friends, &core::RecordListSignals::listChanged, this, [this] {
      rebuildFriends();
      rebuildResults();
    });
    connect(&friends->friendRequests, &core::RecordListSignals::listChanged, this,
            &ContactsPage::updateBadges);
  }
  // A notifier is active only as long as its handle exists, so the handles are kept in the page.
  // The callbacks capture `this` and must not outlive it.
  notifiers_.push_back(controller_.searchActive.addNotifier([this] { updateSearchState(); }));
  notifiers_.push_back(controller_.searchLoading.addNotifier([this] { updateSearchState(); }));
  notifiers_.push_back(controller_.searchResults.addNotifier([this] { rebuildResults(); }));
  // A change in the sent requests can swap a hit's add button for a status chip, so the rows are
  // built again.
  notifiers_.push_back(controller_.sentRequestUsernames.addNotifier([this] { rebuildResults(); }));
  // Writes only when the texts differ. After a keystroke they are already equal, and a setText
  // would throw the cursor to the end while the user edits in the middle.
  notifiers_.push_back(controller_.searchText.addNotifier([this] {
    if (search_->text() != controller_.searchText.value())
      search_->setText(controller_.searchText.value());
  }));
  // Notifiers and signals report later changes only, so what the controller already holds is drawn
  // once by hand.
  rebuildFriends();
  rebuildResults();
  updateBadges();
  updateSearchState();
}

QWidget* ContactsPage::buildHeader() {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("contactsHeader"));
  auto* layout = new QHBoxLayout(header);
  layout->setContentsMargins(16, 8, 8, 4);
  layout->addWidget(label(i18n::tr(u"contacts_title"), 18, 600), 1);
  refreshButton_ = new core::IconButton(AppIcon::refresh, i18n::tr(u"common_refresh"));
  refreshButton_->setObjectName(QStringLiteral("contactsRefreshButton"));
  connect(refreshButton_, &QAbstractButton::clicked, this, &ContactsPage::refresh);
  layout->addWidget(refreshButton_);
  auto* add = new core::IconButton(AppIcon::personAdd, i18n::tr(u"contacts_add_friend"));
  add->setObjectName(QStringLiteral("contactsHeaderAddButton"));
  connect(add, &QAbstractButton::clicked, this, [this] { openAddFriendDialog(this, controller_); });
  layout->addWidget(add);
  // The badge is a child of the add button and sits in no layout; updateBadges places it in the
  // button's coordinates.
  headerBadge_ = new CountBadge(10, add);
  headerBadge_->setObjectName(QStringLiteral("contactsHeaderBadge"));
  // setRing only stores the width, so it comes before the first setCount, which includes the ring
  // in the size.
  headerBadge_->setRing(1.5);
  return header;
}

QWidget* ContactsPage::buildContactsBody() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("contactsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 4, 0, 16);
  layout->setSpacing(8);

  // TapRow keeps plain functions, not Qt connections that end with their receiver, so each one
  // that needs the page checks that it still exists.
  QPointer<ContactsPage> self = this;
  QWidget* add = entryTile(QStringLiteral("contactsEntryAddFriend"), AppIcon::personAdd,
                           kContactsGreen, i18n::tr(u"contacts_add_friend"), nullptr, [self] {
                             if (self) openAddFriendDialog(self, self->controller_);
                           });
  QWidget* scan = entryTile(QStringLiteral("contactsEntryScan"), AppIcon::qrCodeScanner,
                            kContactsRed, i18n::tr(u"conversations_scan_user_qr"), nullptr, [self] {
                              if (self) self->controller_.scanQrCode();
                            });
  QWidget* requests = entryTile(QStringLiteral("contactsEntryRequests"), AppIcon::group,
                                kContactsGold, i18n::tr(u"friend_requests"), &requestsBadge_, [] {
                                  // With no root router the tap does nothing.
                                  if (core::Router* router = core::Router::root())
                                    router->toNamed(QStringLiteral("/friend-requests"));
                                });
  // entryTile has filled requestsBadge_ by now, so the name can be set only after that call.
  requestsBadge_->setObjectName(QStringLiteral("contactsRequestsBadge"));
  layout->addWidget(core::settingsCard({add, scan, requests}));

  auto* section = new QWidget;
  auto* sectionLayout = new QHBoxLayout(section);
  sectionLayout->setContentsMargins(16, 8, 16, 0);
  sectionLayout->setSpacing(6);
  sectionLayout->addWidget(new core::IconView(AppIcon::person, 16));
  auto* caption = new ThemedLabel(i18n::tr(u"contacts_friends"), [](const Theme& t) {
    theme::TextStyle style = t.text.labelMedium;
    style.size = 12;
    style.weight = 600;
    style.letterSpacing = 0.5;
    style.color = t.palette.secondaryText;
    return style;
  });
  sectionLayout->addWidget(caption, 1);
  layout->addWidget(section);

  friendsCard_ = new core::SettingsCard;
  friendsCard_->setObjectName(QStringLiteral("contactsFriendsCard"));
  // The rows have a container of their own inside the card. rebuildFriends can then hide or empty
  // them without touching the empty-state panel, and shows exactly one of the two.
  auto* rows = new QWidget;
  friendRows_ = new QVBoxLayout(rows);
  friendRows_->setContentsMargins(0, 0, 0, 0);
  friendRows_->setSpacing(0);
  friendsCard_->addRow(rows);
  friendsEmpty_ = new QWidget;
  friendsEmpty_->setObjectName(QStringLiteral("contactsEmpty"));
  auto* emptyLayout = new QVBoxLayout(friendsEmpty_);
  emptyLayout->setContentsMargins(16, 28, 16, 28);
  auto* emptyIcon = new core::IconView(AppIcon::group, 44);
  emptyIcon->setColor(fadedColor(QColor(0x88, 0x88, 0x88), 0.3));
  emptyLayout->addWidget(emptyIcon, 0, Qt::AlignHCenter);
  auto* emptyText = label(i18n::tr(u"contacts_empty"), 14, 400, 0.5);
  emptyText->setAlignment(Qt::AlignCenter);
  emptyLayout->addWidget(emptyText);
  friendsCard_->addRow(friendsEmpty_);
  layout->addWidget(friendsCard_);
  layout->addStretch(1);
  scroll->setWidget(content);
  // The stored position is taken back once the list is long enough for it; any later move,
  // the user's or a shorter list's, is stored.
  QScrollBar* bar = scroll->verticalScrollBar();
  const QString key = QString(kContactsScrollKey);
  // Both handlers below share this value and run long after the function has returned, hence the
  // shared pointer. Above 0 it is the offset still to be restored; 0 means there is nothing left
  // to restore.
  auto pending = std::make_shared<int>(controller_.scrollOffsets.value(key, 0));
  connect(bar, &QScrollBar::rangeChanged, this, [bar, pending](int, int max) {
    if (*pending <= 0) return;
    // With 600 stored, a first range up to 200 moves the bar to 200 and leaves 600 pending. A
    // later range up to 900 clears the pending value and moves the bar to 600.
    const int target = *pending;
    if (max >= target) *pending = 0;
    bar->setValue(qMin(target, max));
  });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar, pending, key](int value) {
    // Skips the interim positions of a list still too short. In the example above the 200 would
    // otherwise overwrite the stored 600, and a page closed before its list had filled would lose
    // the offset.
    if (*pending > 0 && value < *pending && bar->maximum() < *pending) return;
    controller_.scrollOffsets.insert(key, value);
  });
  return scroll;
}

QWidget* ContactsPage::buildSearchBody() {
  // Pages are added in the order updateSearchState counts on: 0 the spinner, 1 the result rows, 2
  // the no-result text.
  searchStack_ = new QStackedWidget;
  auto* spinnerBox = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerBox);
  auto* spinner = new core::CircularProgressIndicator(28);
  spinner->setObjectName(QStringLiteral("contactsSearchSpinner"));
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  searchStack_->addWidget(spinnerBox);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("contactsResults"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(0, 4, 0, 16);
  auto* card = new core::SettingsCard;
  auto* rows = new QWidget;
  resultRows_ = new QVBoxLayout(rows);
  resultRows_->setContentsMargins(0, 0, 0, 0);
  resultRows_->setSpacing(0);
  card->addRow(rows);
  outer->addWidget(card);
  outer->addStretch(1);
  scroll->setWidget(content);
  searchStack_->addWidget(scroll);

  auto* none = label(i18n::tr(u"friend_no_result"), 14, 400, 0.5);
  none->setObjectName(QStringLiteral("contactsNoResult"));
  none->setAlignment(Qt::AlignCenter);
  searchStack_->addWidget(none);
  return searchStack_;
}

void ContactsPage::refresh() {
  // The header button and the refresh key both lead here. The flag lets one reload run at a time;
  // further requests are dropped, not queued, until the continuation clears it.
  if (refreshing_) return;
  refreshing_ = true;
  refreshButton_->setBusy(true);
  QPointer<ContactsPage> self = this;
  // Passing the page as context runs the continuation in the page's thread, where touching widgets
  // is allowed.
  controller_.reload().then(this, [self] {
    if (!self) return;
    self->refreshing_ = false;
    self->refreshButton_->setBusy(false);
  });
}

void ContactsPage::rebuildFriends() {
  clearLayout(friendRows_);
  const FriendService* service = controller_.friendService();
  // A missing service is treated as an empty list, so the empty-state panel appears instead of the
  // rows.
  const QList<Friend> friends = service ? service->friends.items() : QList<Friend>();
  friendsEmpty_->setVisible(friends.isEmpty());
  friendRows_->parentWidget()->setVisible(!friends.isEmpty());
  QPointer<ContactsPage> self = this;
  for (qsizetype i = 0; i < friends.size(); ++i) {
    // The handlers below capture this copy, so they keep working on the friend the row was drawn
    // for even if the list changes meanwhile.
    const Friend person = friends[i];
    if (i > 0) friendRows_->addWidget(hairline());
    auto* row = new TapRow([self, person] {
      if (self) self->controller_.openAccountInfo(person);
    });
    row->setObjectName(QStringLiteral("contactTile:") + person.userId);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 4, 10);
    layout->setSpacing(12);
    // The nickname is optional and the username stands in for it; the avatar letter follows the
    // same choice.
    const QString name = person.nickname.isEmpty() ? person.username : person.nickname;
    // The colour is derived from the user id, not the name, so a new nickname changes the letter
    // but not the colour.
    layout->addWidget(new InitialAvatar(name, contactAvatarColor(person.userId), 44, true));
    layout->addWidget(namesColumn(name, person.username, 600), 1);
    auto* chat =
        new core::IconButton(AppIcon::chatBubbleOutline, i18n::tr(u"contacts_new_session"));
    chat->setObjectName(QStringLiteral("contactNewSession"));
    // This connection has the page as its receiver and ends with it, so plain `this` is enough,
    // unlike in the TapRow function above.
    connect(chat, &QAbstractButton::clicked, this,
            [this, person] { controller_.openChatWithFriend(person); });
    layout->addWidget(chat);
    auto* more = new core::IconButton(AppIcon::moreVertical, i18n::tr(u"contacts_friend_actions"));
    more->setObjectName(QStringLiteral("contactActions"));
    connect(more, &QAbstractButton::clicked, this, [self, person] {
      if (!self) return;
      QList<core::ActionSheetItem> items;
      // The sheet's actions run later than this click, when the page may be gone, so each tests
      // `self` again.
      items.append(
          {i18n::tr(u"account_info_delete_friend"), AppIcon::deleteForever, [self, person] {
             if (self) self->controller_.confirmDeleteFriend(person);
           }});
      items.append({i18n::tr(u"contacts_block_friend"), AppIcon::block,
                    [self, person] {
                      if (self) self->controller_.confirmBlockFriend(person);
                    },
                    kContactsBadgeRed});
      core::showActionSheet(self, std::move(items));
    });
    layout->addWidget(more);
    friendRows_->addWidget(row);
  }
}

void ContactsPage::rebuildResults() {
  clearLayout(resultRows_);
  const QList<UserSearchResult> hits = controller_.searchResults.value();
  // Sent requests are matched by username, whereas the row's name and avatar colour use the hit's
  // id.
  const QSet<QString> sent = controller_.sentRequestUsernames.value();
  for (qsizetype i = 0; i < hits.size(); ++i) {
    const UserSearchResult hit = hits[i];
    if (i > 0) resultRows_->addWidget(hairline());
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("contactsResult:") + hit.id);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(12);
    const QString name = hit.nickname.isEmpty() ? hit.username : hit.nickname;
    layout->addWidget(new InitialAvatar(name, contactAvatarColor(hit.id), 44, false));
    layout->addWidget(namesColumn(name, hit.username, 500), 1);
    // A chip, when there is one for an existing friend or a sent request, takes the place of the
    // add button, so such a user cannot be asked again from this row.
    if (StatusChip* chip = friendSearchStatusChip(controller_.isAlreadyFriend(hit),
                                                  sent.contains(hit.username), this)) {
      layout->addWidget(chip);
    } else {
      auto* add = new QPushButton(i18n::tr(u"contacts_add_friend"));
      add->setObjectName(QStringLiteral("resultAddButton"));
      add->setCursor(Qt::PointingHandCursor);
      // A rebuild during the request deletes this button, for instance when sentRequestUsernames
      // changes, so the reply must find out whether it still exists.
      QPointer<QPushButton> button = add;
      connect(add, &QPushButton::clicked, this, [this, hit, button] {
        // Disabled until the reply arrives, so a double click sends one request. Either outcome
        // enables it again.
        if (button) button->setEnabled(false);
        controller_.sendFriendRequest(hit).then(this, [button](bool) {
          if (button) button->setEnabled(true);
        });
      });
      layout->addWidget(add);
    }
    resultRows_->addWidget(row);
  }
  // Whether there are hits decides between the result rows and the no-result text, so the visible
  // page is chosen anew after the rows.
  updateSearchState();
}

void ContactsPage::updateBadges() {
  const int pending = controller_.pendingRequestCount();
  requestsBadge_->setCount(pending);
  // The count comes before the move because it resizes the badge, and the position is computed
  // from the new width. A 40 px button and a 21 px badge give x = 40 - 21 + 2 = 21 before
  // mirroring.
  headerBadge_->setCount(pending);
  if (QWidget* button = headerBadge_->parentWidget())
    headerBadge_->move(
        core::Mirror(button).x(button->width() - headerBadge_->width() + 2, headerBadge_->width()),
        -2);
}

// Derives the visible pages and the clear button from the controller's current values alone, so it
// can be called at any time and in any order with the other updates.
void ContactsPage::updateSearchState() {
  const bool active = controller_.searchActive.value();
  body_->setCurrentIndex(active ? 1 : 0);
  clearAction_->setVisible(active);
  // Loading is tested first, so the spinner covers the hits of the previous search. With no search
  // active this inner stack is still set, to the no-result page if there are no hits, but body_
  // keeps it hidden.
  if (controller_.searchLoading.value())
    searchStack_->setCurrentIndex(0);
  else if (!controller_.searchResults.value().isEmpty())
    searchStack_->setCurrentIndex(1);
  else
    searchStack_->setCurrentIndex(2);
}

} // namespace yorb::contacts
