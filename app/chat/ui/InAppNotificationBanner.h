#pragma once

// The in-app notification banner that the root overlay places: a card with the notification's
// title and body on one line each and a close control. A tap on the card opens the notification,
// the close control dismisses it. The widget is larger than the card by its shadow's margins.

#include "cards/InAppNotificationService.h"

#include <QMargins>
#include <QWidget>

#include <functional>

namespace yorb::core {
class ElidedLabel;
class IconButton;
} // namespace yorb::core

namespace yorb::chat {

class InAppNotificationBanner : public QWidget {
  Q_OBJECT
public:
  InAppNotificationBanner(std::function<void()> onOpen, std::function<void()> onClose,
                          QWidget* parent = nullptr);

  void setNotification(const cards::InAppNotification& notification);
  static QMargins shadowMargins();
  static constexpr int kCardHeight = 64;
  QRect cardRect() const;
  core::IconButton* closeButton() const { return close_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onOpen_;
  core::ElidedLabel* title_;
  core::ElidedLabel* body_;
  core::IconButton* close_;
};

} // namespace yorb::chat
