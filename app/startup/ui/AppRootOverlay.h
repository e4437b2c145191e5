#pragma once

// The root overlay around every page: the call panel of a call under way (alone, over the page),
// else the minimised call bar, the connection banner and the in-app notification, placed by
// layoutRootOverlay. It follows the sign-in flag, the chat connection's stage and grace windows,
// the call state and the current notification; a change is applied once per turn of the event
// loop. Services registered later (the notification service starts after the first frame) are
// picked up when they appear.

#include "startup/root/RootOverlayLayout.h"

#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <vector>

class QTimer;

namespace yorb::core {
class ServiceRegistry;
}
namespace yorb::auth {
class AuthService;
}
namespace yorb::im {
class ImService;
}
namespace yorb::cards {
class InAppNotificationService;
}
namespace yorb::chat {
class InAppNotificationBanner;
}

namespace yorb::startup {

class ConnectionBannerView;

class AppRootOverlay : public QWidget {
  Q_OBJECT
public:
  AppRootOverlay(QWidget* page, core::ServiceRegistry& registry, QWidget* parent = nullptr);
  ~AppRootOverlay() override;

  QWidget* page() const { return page_; }
  const RootOverlayLayout& layout() const { return layout_; }
  ConnectionBannerView* banner() const { return banner_; }
  chat::InAppNotificationBanner* notificationBanner() const { return notification_; }
  QWidget* callPanel() const { return callPanel_; }
  QWidget* callBar() const { return callBar_; }

  // Applies the current state now (tests; otherwise it follows by itself).
  void refresh();

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void attachServices();
  void scheduleRefresh();
  void place();
  void ensureCallViews();
  void placeCallLayer();

  core::ServiceRegistry& registry_;
  QWidget* page_;
  QPointer<auth::AuthService> auth_;
  QPointer<im::ImService> chat_;
  QPointer<cards::InAppNotificationService> notifications_;
  std::vector<QPropertyNotifier> notifiers_;
  QTimer* lookup_;
  ConnectionBannerView* banner_;
  chat::InAppNotificationBanner* notification_;
  QPointer<QWidget> callLayer_;
  QWidget* callPanelFrame_;
  QWidget* callPanel_ = nullptr;
  QWidget* callBar_ = nullptr;
  RootOverlayLayout layout_;
  bool refreshPending_ = false;
  bool refreshing_ = false;
};

} // namespace yorb::startup
