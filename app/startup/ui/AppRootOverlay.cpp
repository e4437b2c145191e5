#include "startup/ui/AppRootOverlay.h"

#include "auth/AuthService.h"
#include "calls/CallController.h"
#include "cards/InAppNotificationService.h"
#include "chat/ChatNavigation.h"
#include "chat/ui/InAppNotificationBanner.h"
#include "core/i18n/Translations.h"
#include "core/registry/ServiceRegistry.h"
#include "core/theme/Theme.h"
#include "core/ui/OverlayHost.h"
#include "core/ui/SoftShadow.h"
#include "core/ui/ThemeScope.h"
#include "im/ImService.h"
#include "startup/root/ConnectionBanner.h"
#include "startup/root/RootCallSlot.h"
#include "startup/ui/ConnectionBannerView.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yorb::startup {

namespace {

constexpr int kLookupMs = 1000;
constexpr int kPanelShadowBlur = 24;
constexpr int kPanelShadowOffset = 8;
// Over the sheets and dialogs of the window, under its toasts: a sheet opened during a call must
// not hide the call's controls.
constexpr int kCallLayer = core::OverlayHost::routeLayer + 50;

// The box of the call panel: over a wide window a rounded, shadowed card whose content scrolls;
// over a narrow one the whole window.
class CallPanelFrame : public QWidget {
public:
  explicit CallPanelFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("callPanelFrame"));
    setAttribute(Qt::WA_TranslucentBackground);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The agent call card's dimming must reach the window through the scroll area.
    scroll_->viewport()->setAutoFillBackground(false);
  }

  void setPanel(QWidget* panel) { scroll_->setWidget(panel); }

  // `box` is the panel's box in the parent; the frame grows by the shadow when it is a card. A
  // backdrop panel paints its own dimming over the whole window: the frame then draws nothing.
  void place(const QRect& box, bool fills, int contentHeight, bool backdrop) {
    fills_ = fills;
    backdrop_ = backdrop;
    const QMargins m = fills ? QMargins() : shadowMargins();
    setGeometry(box.marginsAdded(m));
    const QRect inner = rect().marginsRemoved(m);
    scroll_->setGeometry(inner);
    if (QWidget* panel = scroll_->widget())
      panel->setMinimumHeight(fills ? 0 : qMax(contentHeight, inner.height()));
    if (fills) {
      scroll_->clearMask();
    } else {
      QPainterPath path;
      path.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), kCallPanelRadius,
                          kCallPanelRadius);
      scroll_->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    update();
  }

  static QMargins shadowMargins() {
    return QMargins(kPanelShadowBlur, kPanelShadowBlur, kPanelShadowBlur,
                    kPanelShadowBlur + kPanelShadowOffset);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (backdrop_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = fills_ ? QRectF(rect()) : QRectF(rect().marginsRemoved(shadowMargins()));
    if (!fills_)
      core::paintSoftShadow(p, box, kCallPanelRadius, QColor(0, 0, 0, int(0.4 * 255)),
                            kPanelShadowOffset, kPanelShadowBlur);
    p.setPen(Qt::NoPen);
    p.setBrush(core::themeOf(this).palette.surface);
    const qreal radius = fills_ ? 0 : kCallPanelRadius;
    p.drawRoundedRect(box, radius, radius);
  }

private:
  QScrollArea* scroll_;
  bool fills_ = false;
  bool backdrop_ = false;
};

// What stands in for a call view until the voice calls supply theirs.
QWidget* emptyCallView(const char* name) {
  auto* view = new QWidget;
  view->setObjectName(QString::fromLatin1(name));
  return view;
}

} // namespace

AppRootOverlay::AppRootOverlay(QWidget* page, core::ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent), registry_(registry), page_(page) {
  setObjectName(QStringLiteral("appRootOverlay"));
  page_->setParent(this);
  banner_ = new ConnectionBannerView(
      [this] {
        if (chat_) chat_->ensureConnected();
      },
      this);
  banner_->hide();
  notification_ = new chat::InAppNotificationBanner(
      [this] {
        if (!notifications_) return;
        const std::optional<cards::InAppNotification> current = notifications_->current();
        notifications_->dismiss();
        if (current) chat::openChatPage(current->sessionId, current->title, current->sessionType);
      },
      [this] {
        if (notifications_) notifications_->dismiss();
      },
      this);
  notification_->hide();
  // The call panel lies in a layer of the window's overlay once the overlay is in a window that
  // has one; until then (and in a window without one) over the page.
  callLayer_ = new QWidget(this);
  callLayer_->setObjectName(QStringLiteral("callLayer"));
  callLayer_->hide();
  callPanelFrame_ = new CallPanelFrame(callLayer_);

  RootCallSlot& slot = RootCallSlot::instance();
  notifiers_.push_back(slot.showsCallOverlay.addNotifier([this] { scheduleRefresh(); }));
  notifiers_.push_back(slot.isCallMinimized.addNotifier([this] { scheduleRefresh(); }));
  notifiers_.push_back(slot.showsCallCard.addNotifier([this] { scheduleRefresh(); }));
  connect(&theme::ThemeState::instance(), &theme::ThemeState::changed, this,
          &AppRootOverlay::scheduleRefresh);

  lookup_ = new QTimer(this);
  lookup_->setInterval(kLookupMs);
  connect(lookup_, &QTimer::timeout, this, [this] {
    attachServices();
    scheduleRefresh();
  });
  attachServices();
  refresh();
}

void AppRootOverlay::attachServices() {
  if (!auth_ && registry_.isCreated<auth::AuthService>()) {
    auth_ = registry_.find<auth::AuthService>();
    notifiers_.push_back(auth_->bindableIsLoggedIn().addNotifier([this] { scheduleRefresh(); }));
  }
  if (!chat_ && registry_.isCreated<im::ImService>()) {
    chat_ = registry_.find<im::ImService>();
    notifiers_.push_back(
        chat_->bindableConnectionStage().addNotifier([this] { scheduleRefresh(); }));
    notifiers_.push_back(
        chat_->bindableConnectionIndicatorRevision().addNotifier([this] { scheduleRefresh(); }));
  }
  if (!notifications_ && registry_.isCreated<cards::InAppNotificationService>()) {
    notifications_ = registry_.find<cards::InAppNotificationService>();
    notifiers_.push_back(
        notifications_->bindableCurrent().addNotifier([this] { scheduleRefresh(); }));
  }
  const bool complete = auth_ && chat_ && notifications_;
  if (complete)
    lookup_->stop();
  else if (!lookup_->isActive())
    lookup_->start();
}

void AppRootOverlay::scheduleRefresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshPending_ = false;
    refresh();
  });
}

void AppRootOverlay::refresh() {
  // Bringing the grace windows up to date may bump the revision, which asks for another turn.
  if (refreshing_) return;
  refreshing_ = true;
  RootOverlayInput input;
  input.window = size();
  if (auth_ && chat_) {
    const RootCallSlot& slot = RootCallSlot::instance();
    if (registry_.isRegistered<calls::CallController>()) {
      input.callOverlay = slot.showsCallOverlay.value();
      input.callMinimized = slot.isCallMinimized.value();
      input.callCard = slot.showsCallCard.value();
    }
    const bool signedIn = auth_->isLoggedIn();
    if (!(input.callOverlay && !input.callMinimized)) {
      input.banner = signedIn && isConnectionBannerDue(*chat_);
      input.notification = signedIn && notifications_ && notifications_->current().has_value();
    }
  }
  layout_ = layoutRootOverlay(input);
  if (input.banner) {
    const im::ImConnectionStage stage = chat_->connectionStage();
    banner_->setText(i18n::tr(connectionBannerTextKey(stage)));
    banner_->setActionText(i18n::tr(connectionBannerActionKey(stage)));
  }
  if (input.notification) notification_->setNotification(*notifications_->current());
  place();
  refreshing_ = false;
}

void AppRootOverlay::ensureCallViews() {
  RootCallSlot& slot = RootCallSlot::instance();
  if (layout_.callPanel && !callPanel_) {
    callPanel_ = slot.buildCallPanel ? slot.buildCallPanel(callPanelFrame_) : nullptr;
    if (!callPanel_) callPanel_ = emptyCallView("callPanelSlot");
    static_cast<CallPanelFrame*>(callPanelFrame_)->setPanel(callPanel_);
  }
  if (layout_.callBar && !callBar_) {
    callBar_ = slot.buildCallBar ? slot.buildCallBar(callLayer_) : nullptr;
    if (!callBar_) callBar_ = emptyCallView("callBarSlot");
    callBar_->setParent(callLayer_);
  }
}

void AppRootOverlay::place() {
  page_->setGeometry(rect().adjusted(0, layout_.pageTop, 0, 0));
  ensureCallViews();
  placeCallLayer();
  const int side = layout_.sideInset;
  if (layout_.bannerTop) {
    const QMargins m = ConnectionBannerView::shadowMargins();
    banner_->setGeometry(side - m.left(), *layout_.bannerTop - m.top(),
                         width() - 2 * side + m.left() + m.right(), banner_->height());
    banner_->appear();
    banner_->raise();
  } else {
    banner_->hide();
  }
  if (layout_.notificationTop) {
    const QMargins m = chat::InAppNotificationBanner::shadowMargins();
    const int w = width() - 2 * side + m.left() + m.right();
    notification_->setGeometry(side - m.left(), *layout_.notificationTop - m.top(), w,
                               notification_->heightForWidth(w));
    notification_->show();
    notification_->raise();
  } else {
    notification_->hide();
  }
}

void AppRootOverlay::placeCallLayer() {
  core::OverlayHost* host = core::OverlayHost::forWidget(this);
  QWidget* root = host ? host->rootWidget() : nullptr;
  if (root && root != this && !root->isAncestorOf(this)) root = nullptr;
  if (callBar_) callBar_->setVisible(layout_.callBar.has_value());
  if (!layout_.callPanel && !layout_.callBar) {
    if (host && host->contains(callLayer_)) host->remove(callLayer_);
    callLayer_->hide();
    return;
  }
  QPoint offset;
  if (root) {
    if (!host->contains(callLayer_)) host->insert(callLayer_, kCallLayer);
    offset = mapTo(root, QPoint());
  } else {
    if (callLayer_->parentWidget() != this) callLayer_->setParent(this);
    callLayer_->setGeometry(rect());
    callLayer_->show();
    callLayer_->raise();
  }
  auto* frame = static_cast<CallPanelFrame*>(callPanelFrame_);
  QRegion reach;
  if (layout_.callPanel) {
    frame->place(layout_.callPanel->translated(offset), layout_.callPanelFills,
                 layout_.callPanelContentHeight, layout_.callPanelDims);
    frame->show();
    reach += frame->geometry();
  } else {
    frame->hide();
  }
  // The minimised bar lies in the same layer, so a sheet opened during the call neither dims it
  // nor takes the press meant for its hang-up.
  if (callBar_ && layout_.callBar) {
    callBar_->setGeometry(layout_.callBar->translated(offset));
    callBar_->raise();
    reach += callBar_->geometry();
  }
  // Outside the call's own views the window below keeps its pointer.
  if (layout_.callPanel && layout_.callPanelFills)
    callLayer_->clearMask();
  else
    callLayer_->setMask(reach);
}

AppRootOverlay::~AppRootOverlay() {
  // The layer may live in the window's overlay, outside this widget.
  delete callLayer_.data();
}

void AppRootOverlay::resizeEvent(QResizeEvent*) {
  refresh();
}

} // namespace yorb::startup
