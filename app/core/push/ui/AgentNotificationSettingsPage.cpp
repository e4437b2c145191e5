/*
 * Builds the page once and then refreshes its list from the service. The constructor stacks three
 * panes, a spinner, an empty text and a scrolled list, and follow() picks one whenever the prefs
 * or the loading state change. rebuildRows makes a card with a switch for each known event that
 * the service returned, and fitCards derives the heights from the current width. A click goes
 * through flip, which puts the switch back and asks the service to save; a new position comes only
 * from a later rebuild.
 */
#include "core/push/ui/AgentNotificationSettingsPage.h"

#include "core/async/Task.h"
#include "core/i18n/Translations.h"
#include "core/push/NotificationPrefsService.h"
#include "core/toast/ToastSink.h"
#include "core/ui/CircularProgressIndicator.h"
#include "core/ui/DialogParts.h"
#include "core/ui/PageAppBar.h"
#include "core/ui/SettingsSection.h"
#include "core/ui/ThemeScope.h"
#include "core/ui/ThemedLabel.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>

namespace yorb::core {

namespace {

constexpr int kListPadding = 16;
constexpr int kCardGap = 10;
constexpr int kCardPadding = 16;
constexpr qreal kTitleSize = 15;
constexpr qreal kSmallSize = 13;
// A narrower width is taken as not laid out yet. With 16 of padding at each side, the viewport
// must be at least 192 wide before any height is set.
constexpr int kMinimumFitWidth = 160;
constexpr int kHintGap = 4;

// One event: its title over its description, the switch at the right, on the card colour.
class EventCard : public QWidget {
public:
  EventCard(const QString& title, const QString& description, SettingsSwitch* control,
            QWidget* parent)
      : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kCardPadding, 14, kCardPadding - 2, 14);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLabel = new ThemedLabel(
        title,
        [](const theme::Theme& t) { return t.text.bodyLarge.withSize(kTitleSize).withWeight(700); },
        this);
    titleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    if (!description.isEmpty()) {
      auto* descriptionLabel = new ThemedLabel(
          description,
          [](const theme::Theme& t) {
            return t.text.bodyMedium.withSize(kSmallSize).withColor(t.palette.secondaryText);
          },
          this);
      descriptionLabel->setWordWrap(true);
      texts->addWidget(descriptionLabel);
    }
    row->addLayout(texts, 1);
    // The switch arrives without a parent; from here the card owns it, so deleting the card
    // deletes the switch too.
    control->setParent(this);
    row->addWidget(control, 0, Qt::AlignVCenter);
  }

  // As high as the texts need at that width: wrapped texts get their lines, and the list scrolls
  // instead of squeezing a card.
  int fitTo(int width) {
    const int height = qMax(0, layout()->heightForWidth(width));
    if (minimumHeight() != height || maximumHeight() != height) setFixedHeight(height);
    return height;
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const theme::Theme& t = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), t.radii.card, t.radii.card);
    p.fillPath(shape, t.palette.surface);
  }
};

// A key without a translation gives an empty text, and EventCard then leaves the description label
// out.
QString translatedOrEmpty(const QString& key) {
  return i18n::has(key) ? i18n::tr(key) : QString();
}

} // namespace

AgentNotificationSettingsPage::AgentNotificationSettingsPage(NotificationPrefsService* service,
                                                             QWidget* parent)
    : QWidget(parent), service_(service) {
  setObjectName(QStringLiteral("agentNotificationSettingsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new PageAppBar(i18n::tr(u"agent_notif_title"), true, this));

  body_ = new QStackedLayout;
  column->addLayout(body_, 1);

  progressPane_ = new QWidget(this);
  auto* progressBox = new QVBoxLayout(progressPane_);
  progress_ = new CircularProgressIndicator(28, 2.5, progressPane_);
  progressBox->addWidget(progress_, 0, Qt::AlignCenter);
  body_->addWidget(progressPane_);

  emptyPane_ = new QWidget(this);
  auto* emptyBox = new QVBoxLayout(emptyPane_);
  emptyBox->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
  empty_ = new ThemedLabel(
      i18n::tr(u"agent_notif_empty"),
      [](const theme::Theme& t) { return t.text.bodyMedium.withColor(t.palette.secondaryText); },
      emptyPane_);
  empty_->setObjectName(QStringLiteral("agentNotifEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  emptyBox->addWidget(empty_, 0, Qt::AlignCenter);
  body_->addWidget(emptyPane_);

  scroll_ = core::makeVerticalScrollArea(nullptr, this);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(content);
  rows_->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
  rows_->setSpacing(kCardGap);
  hint_ = new ThemedLabel(
      i18n::tr(u"agent_notif_hint"),
      [](const theme::Theme& t) {
        return t.text.bodyMedium.withSize(kSmallSize).withColor(t.palette.secondaryText);
      },
      content);
  hint_->setObjectName(QStringLiteral("agentNotifHint"));
  hint_->setWordWrap(true);
  // The hint takes position 0 and the spacing position 1, which is why rebuildRows starts
  // inserting at 2: another item added up here moves that start.
  rows_->addWidget(hint_);
  rows_->addSpacing(kHintGap);
  rows_->addStretch(1);
  scroll_->setWidget(content);
  scroll_->viewport()->setAutoFillBackground(false);
  // The viewport can change its width while the page keeps its size, for example when a scroll bar
  // appears, so its resizes are watched as well.
  scroll_->viewport()->installEventFilter(this);
  // The page paints the background itself, so the content and the viewport stay transparent, and
  // each card paints its own surface.
  content->setStyleSheet(QStringLiteral("background: transparent;"));
  body_->addWidget(scroll_);

  if (service_) {
    connect(service_, &NotificationPrefsService::prefsChanged, this,
            &AgentNotificationSettingsPage::follow);
    loadingFollower_ = service_->bindableLoading().addNotifier([this] { follow(); });
    // Every opening loads again, after the page's first frame.
    QTimer::singleShot(0, this, [this] {
      // The service may be gone when the timer fires; the guarded pointer then reads null.
      if (service_) service_->load();
    });
  }
  follow();
}

void AgentNotificationSettingsPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitCards();
}

bool AgentNotificationSettingsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) fitCards();
  return QWidget::eventFilter(watched, event);
}

void AgentNotificationSettingsPage::fitCards() {
  const int viewportWidth = scroll_->viewport()->width();
  const int width = viewportWidth - 2 * kListPadding;
  // Before the view has its size there is nothing to fit to.
  if (width < kMinimumFitWidth) return;
  // Each row gets the height its wrapped texts need at this width, and the list the sum of them:
  // the scroll area's own sizing does not follow wrapped lines.
  const int hintHeight = qMax(0, hint_->heightForWidth(width));
  hint_->setFixedHeight(hintHeight);
  // With a hint 20 high and two cards of 60, this starts at 32 + 20 + 4 + 20 = 76 and each card
  // adds 70, so the list gets a minimum height of 216.
  int total = 2 * kListPadding + hintHeight + kHintGap + 2 * kCardGap;
  for (QWidget* card : cards_) {
    const int height = static_cast<EventCard*>(card)->fitTo(width);
    total += height + kCardGap;
  }
  scroll_->widget()->setMinimumHeight(total);
}

void AgentNotificationSettingsPage::paintEvent(QPaintEvent*) {
  QPainter(this).fillRect(rect(), themeOf(this).palette.background);
}

void AgentNotificationSettingsPage::follow() {
  const QList<NotificationPref> prefs = service_ ? service_->prefs() : QList<NotificationPref>();
  const bool loading = service_ && service_->loading();
  // The spinner appears only while there is nothing to show yet; during a later load the existing
  // rows stay visible.
  if (loading && prefs.isEmpty()) {
    body_->setCurrentWidget(progressPane_);
    return;
  }
  rebuildRows();
  // Decided by the switches made, not by the prefs returned: prefs whose keys match no known event
  // still lead to the empty text.
  body_->setCurrentWidget(switches_.isEmpty() ? emptyPane_ : static_cast<QWidget*>(scroll_));
}

void AgentNotificationSettingsPage::rebuildRows() {
  const QList<NotificationPref> prefs = service_ ? service_->prefs() : QList<NotificationPref>();
  // Deleting a card also takes it out of the layout and destroys its switch, so both lists are
  // cleared together; otherwise switches_ would keep pointers to deleted objects.
  for (QWidget* card : cards_)
    delete card;
  cards_.clear();
  switches_.clear();
  QWidget* content = scroll_->widget();
  // After the hint and its spacing, before the stretch.
  int at = 2;
  // The order comes from this table, not from the service, and an event without a pref takes no
  // position. With events A, B and C and prefs for C and A, card A lands at 2 and card C at 3.
  for (const NotificationEventRow& event : notificationEventRows()) {
    const auto pref = std::find_if(prefs.begin(), prefs.end(), [&](const NotificationPref& p) {
      return p.eventKey == event.eventKey;
    });
    if (pref == prefs.end()) continue;
    const bool locked = event.eventKey == QLatin1String(kApprovalRequestedEvent);
    auto* control = new SettingsSwitch;
    control->setObjectName(QStringLiteral("agentNotifSwitch:") + event.eventKey);
    control->setChecked(locked || pref->enabled);
    control->setEnabled(!locked);
    const QString key = event.eventKey;
    connect(control, &SettingsSwitch::clicked, this,
            [this, key, control](bool checked) { flip(key, control, checked); });
    auto* card = new EventCard(i18n::tr(event.titleKey), translatedOrEmpty(event.descriptionKey),
                               control, content);
    rows_->insertWidget(at++, card);
    cards_ << card;
    switches_ << qMakePair(key, control);
  }
  // The new cards have no fitted height yet, and no resize need follow a rebuild, so they are
  // fitted here.
  fitCards();
}

void AgentNotificationSettingsPage::flip(const QString& eventKey, SettingsSwitch* control,
                                         bool wanted) {
  // The switch shows the list; it moves once the service has confirmed.
  control->setChecked(!wanted);
  if (!service_) return;
  // The reply handler does not touch the switch, because a rebuild may have deleted it by then;
  // after a failed save there is nothing to move back.
  service_->updatePref(eventKey, wanted).then(this, [](bool saved) {
    if (!saved) requestToast(i18n::tr(u"agent_notif_save_failed"), true);
  });
}

} // namespace yorb::core
