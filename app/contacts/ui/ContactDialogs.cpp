/*
 * Builds the add-friend and new-group dialogs on top of ContactsController. Both open as a root
 * route whose builder makes the panel, and the route is remembered in one shared slot so that
 * closeOpenContactsDialog() can close it from elsewhere. The add-friend body writes the typed text
 * to the controller, starts searches there and redraws when the controller's search properties or
 * the friend list change. The new-group dialog keeps its text in its own field and hands it over
 * on confirm. Callbacks that may run late hold QPointers to the controller, route or button.
 */
#include "contacts/ui/ContactDialogs.h"

#include "contacts/ContactsController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/FocusOnceShown.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/RootDialog.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyNotifier>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace yorb::contacts {

namespace {

// Both contact dialogs are this wide, padding included (narrower windows shrink them).
constexpr int kContactDialogWidth = 460;

using core::ThemedLabel;
using theme::AppIcon;
using theme::Theme;

// One slot serves both dialogs, so it refers to the one opened last. As a QPointer it turns null
// by itself when the route is destroyed, and a function-local static is created on first use.
QPointer<core::ModalRoute>& openDialogRoute() {
  static QPointer<core::ModalRoute> route;
  return route;
}

ThemedLabel* dialogLabel(const QString& text, qreal size, int weight, qreal alpha = 1.0) {
  return contactLabel(text, size, weight, alpha);
}

// A one pixel line that takes its colour from the theme at each paint, so it follows a theme
// change without being rebuilt.
class DialogHairline : public QWidget {
public:
  DialogHairline() { setFixedHeight(1); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), core::themeOf(this).palette.divider);
  }
};

// The add-friend dialog's body; it redraws from the controller while it is open.
class AddFriendBody : public QWidget {
public:
  // The route is used just for the close button. The remaining state comes from the controller,
  // which has to outlive this body because it is held by reference.
  AddFriendBody(ContactsController& controller, core::ModalRoute* route) : controller_(controller) {
    setObjectName(QStringLiteral("addFriendDialog"));
    setMinimumHeight(260);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* icon = new core::IconView(AppIcon::personAdd, 20);
    header->addWidget(icon);
    header->addWidget(dialogLabel(i18n::tr(u"contacts_add_friend"), 15, 600), 1);
    auto* close = new core::IconButton(AppIcon::close, i18n::tr(u"common_cancel"));
    close->setObjectName(QStringLiteral("addFriendClose"));
    // Guarded because the click may arrive when the route has already gone.
    QPointer<core::ModalRoute> guard = route;
    connect(close, &QAbstractButton::clicked, this, [guard] {
      if (guard) guard->dismiss();
    });
    header->addWidget(close);
    layout->addLayout(header);

    auto* fieldRow = new QHBoxLayout;
    field_ = new QLineEdit(controller_.searchText.value());
    field_->setObjectName(QStringLiteral("addFriendSearchField"));
    field_->setPlaceholderText(i18n::tr(u"friend_search_hint"));
    fieldRow->addWidget(field_, 1);
    auto* go = new core::IconButton(AppIcon::search, i18n::tr(u"friend_search_hint"));
    go->setObjectName(QStringLiteral("addFriendSearchButton"));
    fieldRow->addWidget(go);
    layout->addLayout(fieldRow);
    // Typing alone does not search here: Enter and the button do.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
      // Writing the property also fires the searchText notifier below, which finds the field
      // already equal and leaves it alone.
      controller_.searchText = text;
      updateState();
    });
    connect(field_, &QLineEdit::returnPressed, this,
            [this] { controller_.searchUsers(field_->text()); });
    connect(go, &QAbstractButton::clicked, this,
            [this] { controller_.searchUsers(field_->text()); });

    // updateState() selects pages by number, so the order of the addWidget() calls matters: 0 is
    // the spinner, 1 the results, 2 the "no result" text and 3 an empty page. A page inserted in
    // between would shift the ones after it.
    stack_ = new QStackedWidget;
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new core::CircularProgressIndicator(26), 0, Qt::AlignCenter);
    stack_->addWidget(spinnerBox);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    rows_ = new QVBoxLayout(rows);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // The holder's stretch takes up the spare height, so a few rows stay at the top instead of
    // being spread over the scroll area.
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(rows);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    stack_->addWidget(scroll);
    none_ = dialogLabel(i18n::tr(u"friend_no_result"), 14, 400, 0.5);
    none_->setObjectName(QStringLiteral("addFriendNoResult"));
    none_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(none_);
    stack_->addWidget(new QWidget);
    layout->addWidget(stack_, 1);

    // The notifiers are members of the body, so the callbacks end with it and the captured this
    // stays valid for them.
    notifiers_.push_back(controller_.searchLoading.addNotifier([this] { updateState(); }));
    notifiers_.push_back(controller_.searchResults.addNotifier([this] { rebuild(); }));
    notifiers_.push_back(controller_.sentRequestUsernames.addNotifier([this] { rebuild(); }));
    // Covers changes made outside the field. The comparison avoids setting the same text again
    // while the user types, which would move the cursor to the end. setText() does not emit
    // textEdited, so this does not loop back.
    notifiers_.push_back(controller_.searchText.addNotifier([this] {
      if (field_->text() != controller_.searchText.value())
        field_->setText(controller_.searchText.value());
      updateState();
    }));
    // The service can be null, and then there is no list to follow. Otherwise a change in the
    // friend list redraws the rows, since it can turn a send button into a status chip.
    if (FriendService* friends = controller_.friendService())
      connect(&friends->friends, &core::RecordListSignals::listChanged, this,
              [this] { rebuild(); });
    // Fills the body from whatever the controller holds now and, through updateState(), picks the
    // first page.
    rebuild();
    // Put off until the event loop runs again, because the body is still being built here and is
    // not yet in a dialog that could give it focus.
    QTimer::singleShot(0, field_, [field = QPointer<QLineEdit>(field_)] {
      if (field) field->setFocus();
    });
  }

private:
  // Throws all rows away and builds them anew, which keeps results, sent requests and friendships
  // in step without tracking single rows. takeAt() hands over the layout item but not its widget,
  // so each is deleted separately. The widget goes through deleteLater() because a rebuild may be
  // set off while a button in one of these rows is still handling its click.
  void rebuild() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    const QList<UserSearchResult> hits = controller_.searchResults.value();
    const QSet<QString> sent = controller_.sentRequestUsernames.value();
    for (qsizetype i = 0; i < hits.size(); ++i) {
      // A copy, because the click handler below keeps the hit after this list has gone.
      const UserSearchResult hit = hits[i];
      if (i > 0) rows_->addWidget(new DialogHairline);
      auto* row = new QWidget;
      row->setObjectName(QStringLiteral("addFriendResult:") + hit.id);
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(4, 8, 4, 8);
      layout->setSpacing(12);
      // With an empty nickname and the username "kai", the row reads "kai" above "@kai".
      const QString name = hit.nickname.isEmpty() ? hit.username : hit.nickname;
      // The dialog's avatars are in the primary colour; the letter comes from the nickname.
      layout->addWidget(new InitialAvatar(hit.nickname, QColor(), 40, true));
      auto* names = new QVBoxLayout;
      names->setSpacing(2);
      names->addWidget(dialogLabel(name, 13, 500));
      names->addWidget(dialogLabel(QStringLiteral("@") + hit.username, 12, 400, 0.6));
      layout->addLayout(names, 1);
      // A chip takes the button's place when the helper returns one for an existing friend or a
      // request already sent; a null result means a request can still be sent.
      if (StatusChip* chip = friendSearchStatusChip(controller_.isAlreadyFriend(hit),
                                                    sent.contains(hit.username), this)) {
        layout->addWidget(chip);
      } else {
        auto* send = new QPushButton(i18n::tr(u"friend_send_request"));
        send->setObjectName(QStringLiteral("addFriendSendButton"));
        // Enter belongs to the search field here, so the button must not become a default button
        // that Enter would press.
        send->setDefault(false);
        send->setAutoDefault(false);
        QPointer<QPushButton> button = send;
        // Disabled at once so that a second click cannot send the request twice. The button is
        // guarded because a rebuild may delete it before the answer comes; with this as the
        // context, the continuation is tied to the body's lifetime. Success closes the dialog,
        // while a failure enables the button for another try.
        connect(send, &QPushButton::clicked, this, [this, hit, button] {
          if (button) button->setEnabled(false);
          controller_.sendFriendRequest(hit).then(this, [button](bool sent) {
            if (sent) {
              closeOpenContactsDialog();
              return;
            }
            if (button) button->setEnabled(true);
          });
        });
        layout->addWidget(send);
      }
      rows_->addWidget(row);
    }
    updateState();
  }

  // The order of the tests sets the priority. A new search shows the spinner even when older
  // results are still there, and results win over the text. Without results, the text decides
  // between the "no result" page and the empty one.
  void updateState() {
    if (controller_.searchLoading.value())
      stack_->setCurrentIndex(0);
    else if (!controller_.searchResults.value().isEmpty())
      stack_->setCurrentIndex(1);
    else if (!controller_.searchText.value().isEmpty())
      stack_->setCurrentIndex(2);
    else
      stack_->setCurrentIndex(3);
  }

  ContactsController& controller_;
  QLineEdit* field_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* none_ = nullptr;
  std::vector<QPropertyNotifier> notifiers_;
};

void remember(core::ModalRoute* route) {
  openDialogRoute() = route;
}

} // namespace

// Does nothing when no dialog is open. The slot is emptied before dismiss(), so a nested call made
// while the route closes finds nothing left to dismiss.
void closeOpenContactsDialog() {
  if (core::ModalRoute* route = openDialogRoute().data()) {
    openDialogRoute() = nullptr;
    route->dismiss();
  }
}

// The search is reset before the route opens, because the body reads the text and results from the
// controller as it is built.
void openAddFriendDialog(const QWidget* context, ContactsController& controller) {
  controller.resetSearch();
  QPointer<ContactsController> guard = &controller;
  core::DialogBuilder builder = [guard](core::DialogContext& ctx) -> QWidget* {
    // The builder has to return a widget even if the controller has gone, so it falls back to an
    // empty one.
    if (!guard) return new QWidget;
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setMaximumDialogWidth(kContactDialogWidth);
    auto* body = new AddFriendBody(*guard, route);
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, body), false);
    panel->setMaximumHeight(500);
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
  };
  core::RootDialogOptions options;
  remember(core::openRootRoute(context, builder, options, core::ModalRoute::Placement::center));
}

// Unlike the add-friend dialog, this one follows no controller property; it reads the field once,
// when the user confirms.
void openNewGroupDialog(const QWidget* context, ContactsController& controller) {
  QPointer<ContactsController> guard = &controller;
  core::DialogBuilder builder = [guard](core::DialogContext& ctx) -> QWidget* {
    const bool compact = ctx.isCompact();
    core::ModalRoute* route = ctx.route();
    auto* panel = new core::DialogPanel(core::DialogPanel::Style::alert);
    panel->setObjectName(QStringLiteral("newGroupDialog"));
    panel->setMaximumDialogWidth(kContactDialogWidth);
    panel->setTitle(i18n::tr(u"contacts_new_group"));
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("newGroupNameField"));
    field->setPlaceholderText(i18n::tr(u"contacts_new_group_hint"));
    panel->setContent(core::appDialogFrame(route, core::AppDialogSize::standard, field), false);
    QPushButton* cancel = core::makeDialogButton(i18n::tr(u"common_cancel"), compact);
    QPushButton* confirm = core::makeDialogButton(i18n::tr(u"common_confirm"), compact);
    cancel->setObjectName(QStringLiteral("newGroupCancel"));
    confirm->setObjectName(QStringLiteral("newGroupConfirm"));
    QObject::connect(cancel, &QPushButton::clicked, route, [route] { route->dismiss(); });
    QPointer<QPushButton> confirmGuard = confirm;
    // Runs for the button and for Enter, and the disabled button blocks both while a request is
    // under way. The result is ignored: the button is enabled again either way, and this handler
    // does not close the dialog itself.
    auto create = [guard, field, confirmGuard] {
      if (!guard || !confirmGuard || !confirmGuard->isEnabled()) return;
      confirmGuard->setEnabled(false);
      guard->createGroup(field->text()).then(confirmGuard, [confirmGuard](bool) {
        if (confirmGuard) confirmGuard->setEnabled(true);
      });
    };
    QObject::connect(confirm, &QPushButton::clicked, route, create);
    QObject::connect(field, &QLineEdit::returnPressed, route, create);
    panel->addAction(cancel);
    panel->addAction(confirm);
    // The field is not on screen yet at this point, so the focus is requested for when the route
    // has been shown.
    core::focusOnceShown(field, route);
    return core::dialogKeyboardShortcuts(
        panel, [route] { route->dismiss(); }, {}, false);
  };
  core::RootDialogOptions options;
  remember(core::openRootRoute(context, builder, options, core::ModalRoute::Placement::center));
}

} // namespace yorb::contacts
