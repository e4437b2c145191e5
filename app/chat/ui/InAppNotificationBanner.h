#pragma once

// The in-app notification banner that the root overlay places: a blue card with a chat icon, the
// notification's title (at most two lines) and its body below it when there is one (at most two
// lines), and a forward chevron. A tap opens the notification's chat; a drag across it (the end
// of a swipe) dismisses it without opening anything. The widget is larger than the card by its
// shadow's margins.

#include "cards/InAppNotificationService.h"

#include <QMargins>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace yorb::core {
class IconView;
} // namespace yorb::core

namespace yorb::chat {

class InAppNotificationBanner : public QWidget {
  Q_OBJECT
public:
  static constexpr QRgb kCardBlue = 0xFF1A73E8;
  static constexpr qreal kRadius = 10;
  // A press that moves further than this is a swipe, not a tap.
  static constexpr int kSwipeDistance = 12;

  // `onOpen` runs on a tap, `onDismiss` at the end of a swipe.
  InAppNotificationBanner(std::function<void()> onOpen, std::function<void()> onDismiss,
                          QWidget* parent = nullptr);

  void setNotification(const cards::InAppNotification& notification);
  static QMargins shadowMargins();
  QRect cardRect() const;
  QLabel* titleLabel() const { return title_; }
  QLabel* bodyLabel() const { return body_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void restyle();

  std::function<void()> onOpen_;
  std::function<void()> onDismiss_;
  core::IconView* icon_;
  QLabel* title_;
  QLabel* body_;
  QWidget* chevron_;
  std::optional<QPointF> pressAt_;
  bool swiping_ = false;
};

} // namespace yorb::chat
