/*
 * Builds the list of friend requests from what FriendService holds and passes the user's answers
 * to FriendRequestsController. The constructor makes a stack of three pages (spinner, list, empty
 * hint) and connects the triggers: a change of the request list or of the controller's processing
 * property runs rebuild(), while a change of loading runs just updateState(). rebuild() drops the
 * old cards, makes new ones and ends in updateState(), which picks the stack page. A click on
 * accept or reject goes to the controller, and the cards change when its notifications come back.
 */
#include "contacts/ui/FriendRequestsPage.h"

#include "contacts/FriendRequestsController.h"
#include "contacts/FriendService.h"
#include "contacts/ui/ContactLabels.h"
#include "contacts/ui/ContactWidgets.h"
#include "core/i18n/Translations.h"
#include "core/theme/Theme.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/IconButton.h"
#include "core/ui/IconView.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace yorb::contacts {

namespace {

using core::ThemedLabel;
using theme::AppIcon;
using theme::Theme;

ThemedLabel* requestLabel(const QString& text, qreal size, int weight, qreal alpha = 1.0) {
  return contactLabel(text, size, weight, alpha);
}

// The rounded card of one request.
class RequestCard : public QWidget {
public:
  RequestCard() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
  // The theme is looked up at paint time, so a repaint is enough to follow a new palette. The
  // corners outside the rounded path stay unpainted and show what lies behind the card.
  void paintEvent(QPaintEvent*) override {
    const Theme& t = core::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), t.radii.card, t.radii.card);
    p.fillPath(shape, t.palette.surface);
  }
};

// A nickname made of spaces counts as missing: nickname "  " with username " ann " gives "ann". If
// both are blank the name is empty.
QString requestName(const FriendRequest& r) {
  const QString nickname = r.nickname.trimmed();
  return nickname.isEmpty() ? r.username.trimmed() : nickname;
}

} // namespace

FriendRequestsPage::FriendRequestsPage(FriendRequestsController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("friendRequestsPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new core::PageAppBar(i18n::tr(u"friend_requests"), true);
  refreshButton_ = new core::IconButton(AppIcon::refresh, i18n::tr(u"common_refresh"));
  refreshButton_->setObjectName(QStringLiteral("friendRequestsRefresh"));
  connect(refreshButton_, &QAbstractButton::clicked, this, &FriendRequestsPage::refresh);
  bar->setTrailing(refreshButton_);
  layout->addWidget(bar);

  // updateState() picks these pages by number, so the order of the addWidget calls matters: 0 is
  // the spinner, 1 the list, 2 the empty hint.
  stack_ = new QStackedWidget;
  auto* spinnerBox = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinnerBox);
  auto* spinner = new core::CircularProgressIndicator(28);
  spinner->setObjectName(QStringLiteral("friendRequestsSpinner"));
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  stack_->addWidget(spinnerBox);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("friendRequestsList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(content);
  outer->setContentsMargins(12, 12, 12, 16);
  auto* rows = new QWidget;
  rows_ = new QVBoxLayout(rows);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(10);
  outer->addWidget(rows);
  outer->addStretch(1);
  scroll->setWidget(content);
  stack_->addWidget(scroll);

  auto* empty = new QWidget;
  empty->setObjectName(QStringLiteral("friendRequestsEmpty"));
  auto* emptyLayout = new QVBoxLayout(empty);
  emptyLayout->setContentsMargins(24, 96, 24, 24);
  auto* icon = new core::IconView(AppIcon::personAdd, 44);
  icon->setColor(fadedColor(QColor(0x88, 0x88, 0x88), 0.3));
  emptyLayout->addWidget(icon, 0, Qt::AlignHCenter);
  auto* text = requestLabel(i18n::tr(u"friend_requests_empty"), 14, 400, 0.6);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  emptyLayout->addWidget(text);
  emptyLayout->addStretch(1);
  stack_->addWidget(empty);
  layout->addWidget(stack_, 1);

  auto* f5 = new QShortcut(QKeySequence::Refresh, this);
  // The shortcut fires while the focus is on this page or inside it, so it doesn't compete with
  // the same key on another page of the window.
  f5->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f5, &QShortcut::activated, this, &FriendRequestsPage::refresh);

  // Without a service there is nothing to listen to, and rebuild() treats that case as an empty
  // list.
  if (FriendService* friends = controller_.friendService())
    connect(&friends->friendRequests, &core::RecordListSignals::listChanged, this,
            &FriendRequestsPage::rebuild);
  // A notifier works for as long as its object lives, which is why they are kept in notifiers_.
  // Loading affects no card, so updateState() is enough for it; processing decides how the buttons
  // of a card are built, so it needs a full rebuild.
  notifiers_.push_back(controller_.loading.addNotifier([this] { updateState(); }));
  notifiers_.push_back(controller_.processing.addNotifier([this] { rebuild(); }));
  // addNotifier doesn't call its function on registration, so the first state has to be drawn
  // here.
  rebuild();
}

// F5 arrives here without passing through the button, so the check against a second load while one
// is running has to be made here.
void FriendRequestsPage::refresh() {
  if (controller_.loading.value()) return;
  controller_.loadRequests();
}

void FriendRequestsPage::rebuild() {
  // takeAt hands over the layout item but not its widget, so both must be freed. The widget goes
  // through deleteLater because a rebuild can start inside the click of a button on one of these
  // cards, and that button must outlive its own signal.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const FriendService* service = controller_.friendService();
  const QList<FriendRequest> requests =
      service ? service->friendRequests.items() : QList<FriendRequest>();
  for (const FriendRequest& r : requests) {
    auto* card = new RequestCard;
    card->setObjectName(QStringLiteral("friendRequest:") + r.id);
    auto* layout = new QHBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    const QString name = requestName(r);
    layout->addWidget(new InitialAvatar(name, kContactsGold, 48, true, 0.72));
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(requestLabel(name, 14, 600));
    column->addWidget(requestLabel(QStringLiteral("@") + r.username.trimmed(), 12, 400, 0.8));
    const QString message = r.message.trimmed();
    if (!message.isEmpty()) {
      ThemedLabel* note = requestLabel(message, 12, 400, 0.68);
      note->setWordWrap(true);
      column->addWidget(note);
    }
    layout->addLayout(column, 1);
    // Any status other than pending loses the buttons, and any of those other than accepted is
    // shown as rejected.
    if (r.status != kFriendRequestPending) {
      const bool accepted = r.status == kFriendRequestAccepted;
      // The theme is asked of the page because the new card has no parent until it is added to
      // rows_ below.
      const QColor text = core::themeOf(this).palette.text;
      auto* chip = accepted ? new StatusChip(i18n::tr(u"friend_accepted"), kContactsGreen,
                                             fadedColor(kContactsGreen, 0.12))
                            : new StatusChip(i18n::tr(u"friend_rejected"), fadedColor(text, 0.72),
                                             fadedColor(text, 0.10));
      chip->setObjectName(accepted ? QStringLiteral("requestAcceptedChip")
                                   : QStringLiteral("requestRejectedChip"));
      layout->addWidget(chip);
    } else {
      const bool busy = controller_.isProcessing(r.id);
      auto* accept = new QPushButton(busy ? QString() : i18n::tr(u"friend_accept"));
      accept->setObjectName(QStringLiteral("requestAccept"));
      accept->setFixedSize(68, 34);
      // The disabled colour is in #AARRGGBB form: the same green with alpha 0x80, 128 of 255, so
      // about half opaque.
      accept->setStyleSheet(QStringLiteral("QPushButton { background: #1F9D63; color: white; "
                                           "border: none; border-radius: 8px; padding: 0px; "
                                           "font-weight: 600; min-width: 68px; max-width: 68px; "
                                           "min-height: 34px; max-height: 34px; }"
                                           "QPushButton:disabled { background: #801F9D63; }"));
      if (busy) {
        auto* ring = new core::CircularProgressIndicator(14, 2, accept);
        ring->setColor(Qt::white);
        // The button has no layout, so the ring is centred by hand at (27, 10). The button's text
        // was left empty above to make room for it.
        ring->move((68 - 14) / 2, (34 - 14) / 2);
      }
      auto* reject = new QPushButton(i18n::tr(u"friend_reject"));
      reject->setObjectName(QStringLiteral("requestReject"));
      reject->setFixedSize(68, 34);
      reject->setStyleSheet(
          QStringLiteral("QPushButton { padding: 0px; min-width: 68px; max-width: 68px; "
                         "min-height: 34px; max-height: 34px; }"));
      accept->setEnabled(!busy);
      reject->setEnabled(!busy);
      // The handlers keep their own copy, since r refers to an element of a list that is gone once
      // rebuild() returns.
      const FriendRequest request = r;
      connect(accept, &QPushButton::clicked, this,
              [this, request] { controller_.handleRequest(request, true); });
      connect(reject, &QPushButton::clicked, this,
              [this, request] { controller_.handleRequest(request, false); });
      layout->addWidget(accept);
      // The row's spacing is 12, so this adds 8 - 12 = -4 and brings the two buttons closer
      // together than the other parts of the row.
      layout->addSpacing(8 - layout->spacing());
      layout->addWidget(reject);
    }
    rows_->addWidget(card);
  }
  updateState();
}

// Rows win over loading: with three requests on screen a reload keeps the list and shows its
// progress on the refresh button. The spinner appears when there are no rows and a load is
// running, the empty hint when there are no rows and none is.
void FriendRequestsPage::updateState() {
  const FriendService* service = controller_.friendService();
  const bool empty = !service || service->friendRequests.items().isEmpty();
  refreshButton_->setBusy(controller_.loading.value());
  if (!empty)
    stack_->setCurrentIndex(1);
  else if (controller_.loading.value())
    stack_->setCurrentIndex(0);
  else
    stack_->setCurrentIndex(2);
}

} // namespace yorb::contacts
